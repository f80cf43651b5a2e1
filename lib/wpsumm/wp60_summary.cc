// The WordPerfect 6.0 layout: the index area named by the prefix, the
// summary packet of type 18 found in it, and the tagged blocks of that
// packet.
#include <cstring>

#include "lib/report/report.h"
#include "lib/wpsumm/wp_file.h"
#include "lib/wpsumm/wp_layout.h"
#include "lib/wpsumm/wpsumm.h"

namespace {

using namespace wplayout;

// The field a block tag fills, or null for tags the summary does not keep.
char* TaggedField(WPSumm* summary, uint16_t tag, std::size_t* size) {
  *size = kWPSummFieldSize;
  switch (tag) {
    case k60TagName: return summary->Name;
    case k60TagType: return summary->Type;
    case k60TagSubject: return summary->Subject;
    case k60TagAuthor: return summary->Auth;
    case k60TagTypist: return summary->Typist;
    case k60TagAbstract: *size = sizeof summary->Abstract; return summary->Abstract;
    case k60TagAccount: return summary->Account;
    case k60TagKeywords: return summary->Keywords;
    default: return nullptr;
  }
}

struct PacketPlace {
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The index: its header, then at most count - 1 entries, up to the first of
// type 18. 0 found, else reported and 200.
int FindSummaryEntry(WPFile& file, PacketPlace* place, Stream* stream) {
  unsigned char prefix[kPrefixSize];
  if (!file.Seek(0) || !file.Read(prefix, sizeof prefix)) {
    LogMsg(stream, "Can't read file header.  File not a WP document.");
    return kFailed;
  }
  uint16_t index = layout::GetU16(prefix, kIndexArea);
  if (index < kPrefixSize) index = kPrefixSize;
  unsigned char header[k60IndexHeaderSize];
  if (!file.Seek(index) || !file.Read(header, sizeof header)) {
    LogMsg(stream, "Can't read file index 1.");
    return kFailed;
  }
  // The count includes the header: 0 and 1 both mean no entries.
  unsigned count = layout::GetU16(header, k60IndexCount);
  for (unsigned i = 1; i < count; ++i) {
    unsigned char entry[k60EntrySize];
    if (!file.Read(entry, sizeof entry)) {
      LogMsg(stream, "Can't read file index 1.");
      return kFailed;
    }
    if (layout::GetU8(entry, k60EntryType) == k60SummaryPacket) {
      place->size = layout::GetU32(entry, k60EntryDataSize);
      place->offset = layout::GetU32(entry, k60EntryDataOffset);
      return kDone;
    }
  }
  LogMsg(stream, "Document has no summary!");
  return kFailed;
}

// The packet's blocks, each read in place: its two strings are read unit by
// unit and the value cut to its field, so a block of any length needs no
// buffer of its size. A block length of 0 ends the packet (the rest is
// padding); a length below the 6-byte header is damage.
int ReadBlocks(WPFile& file, const PacketPlace& place, WPSumm* summary, Stream* stream) {
  int64_t remaining = place.size;
  uint64_t block = place.offset;
  while (remaining > 0) {
    unsigned char header[k60BlockHeaderSize];
    if (!file.Seek(block) || !file.Read(header, sizeof header)) {
      LogMsg(stream, "Can't read summary block.");
      return kFailed;
    }
    uint16_t length = layout::GetU16(header, k60BlockLength);
    if (length == 0) break;
    if (length < k60BlockHeaderSize) {
      LogMsg(stream, "Can't read summary block.");
      return kFailed;
    }
    if (!file.Holds(block, length)) {
      LogMsg(stream, "Can't read summary data block.");
      return kFailed;
    }
    std::size_t size = 0;
    char* field = TaggedField(summary, layout::GetU16(header, k60BlockTag), &size);
    if (field != nullptr) {
      const uint64_t end = block + length;
      uint64_t value = file.WordString(block + k60BlockHeaderSize, end, nullptr, 0);
      file.WordString(value, end, field, size - 1);
    }
    block += length;
    remaining -= length;
  }
  return kDone;
}

}  // namespace

int ReadWP60Summary(WPFile& file, WPSumm* summary, Stream* stream) {
  PacketPlace place;
  int rc = FindSummaryEntry(file, &place, stream);
  if (rc == kDone) rc = ReadBlocks(file, place, summary, stream);
  // Abstract1 follows Abstract whatever the blocks gave.
  SetAbstract1(summary);
  return rc;
}
