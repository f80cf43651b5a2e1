// The WordPerfect 5.1 layout: a chain of index blocks from offset 16, the
// summary packet of type 1 found through it, and the strings of that packet.
#include <cstring>
#include <vector>

#include "lib/report/report.h"
#include "lib/wpsumm/wp_file.h"
#include "lib/wpsumm/wp_layout.h"
#include "lib/wpsumm/wpsumm.h"

namespace {

using namespace wplayout;

// Index blocks one walk visits at most. Real files have a handful; a chain
// longer than this, or one that comes back to a block it has visited, is a
// damaged index and must not keep the reader walking.
constexpr std::size_t kMaxIndexBlocks = 1024;

struct PacketPlace {
  uint32_t length = 0;
  uint32_t offset = 0;
};

enum class Walk { kFound, kEnded, kFailed };

// Walks the index blocks for the first record of type 1. A record of type 0,
// or a block whose next offset is 0, ends the walk; a failed seek or a short
// read fails it (reported here).
Walk FindSummaryRecord(WPFile& file, PacketPlace* place, Stream* stream) {
  std::vector<uint64_t> visited;
  uint64_t block = kPrefixSize;  // the first block follows the prefix directly
  for (;;) {
    for (uint64_t seen : visited) {
      if (seen == block) {
        LogMsg(stream, "Error Reading document.");
        return Walk::kFailed;
      }
    }
    if (visited.size() == kMaxIndexBlocks) {
      LogMsg(stream, "Error Reading document.");
      return Walk::kFailed;
    }
    visited.push_back(block);
    if (!file.Seek(block)) {
      LogMsg(stream, "Error positioning in file.");
      return Walk::kFailed;
    }
    unsigned char header[k51BlockHeaderSize];
    if (!file.Read(header, sizeof header)) {
      LogMsg(stream, "Error Reading document.");
      return Walk::kFailed;
    }
    // The count includes the header; a count of 0 or 1 holds no record.
    unsigned count = layout::GetU16(header, k51BlockCount);
    for (unsigned items = 1; items < count; ++items) {
      unsigned char record[k51RecordSize];
      if (!file.Read(record, sizeof record)) {
        LogMsg(stream, "Error Reading document.");
        return Walk::kFailed;
      }
      uint16_t type = layout::GetU16(record, k51RecordType);
      if (type == k51SummaryPacket) {
        place->length = layout::GetU32(record, k51RecordLength);
        place->offset = layout::GetU32(record, k51RecordOffset);
        return Walk::kFound;
      }
      if (type == 0) return Walk::kEnded;
    }
    block = layout::GetU32(header, k51BlockNext);
    if (block == 0) return Walk::kEnded;
  }
}

// Drops trailing blanks in place.
void TrimTrailingBlanks(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

}  // namespace

int ReadWP51Summary(WPFile& file, WPSumm* summary, Stream* stream) {
  PacketPlace place;
  if (FindSummaryRecord(file, &place, stream) != Walk::kFound) {
    LogMsg(stream, "Document has no summary!");
    return kFailed;
  }
  if (!file.Holds(place.offset, place.length) || !file.Seek(place.offset)) {
    LogMsg(stream, "Can't read summary from file.");
    return kFailed;
  }
  // The strings are read within the packet, each cut to its field: a packet
  // of any length is read in full without a buffer of its size.
  const uint64_t base = place.offset;
  const uint64_t end = base + place.length;
  uint64_t at = file.ByteString(base, end, nullptr, 0);  // creation date
  const uint64_t name = at;
  at = file.ByteString(name, end, summary->Name, k51NameWidth);
  TrimTrailingBlanks(summary->Name);
  if (name + k51NameWidth < end) {
    file.ByteString(name + k51NameWidth, end, summary->Type, sizeof summary->Type - 1);
    TrimTrailingBlanks(summary->Type);
  }
  char* const rest[] = {summary->Subject, summary->Auth, summary->Typist,
                        summary->Abstract, summary->Account, summary->Keywords};
  for (char* field : rest) {
    std::size_t size = field == summary->Abstract ? sizeof summary->Abstract : kWPSummFieldSize;
    at = file.ByteString(at, end, field, size - 1);
    TrimTrailingBlanks(field);
  }
  SetAbstract1(summary);
  return kDone;
}
