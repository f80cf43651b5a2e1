// ReadWPSumm: opens the document file, checks its prefix and hands over to
// the reader of its layout.
#include "lib/wpsumm/wpsumm.h"

#include <cstring>

#include "lib/report/report.h"
#include "lib/wpsumm/wp_file.h"
#include "lib/wpsumm/wp_layout.h"

using namespace wplayout;

void SetAbstract1(WPSumm* summary) {
  std::size_t n = std::strcspn(summary->Abstract, "\n");
  // One byte stays free for the terminator: a 300-character first line keeps 255. Abstract must
  // already be terminated, or strcspn would run past it.
  if (n > sizeof summary->Abstract1 - 1) n = sizeof summary->Abstract1 - 1;
  std::memcpy(summary->Abstract1, summary->Abstract, n);
  summary->Abstract1[n] = '\0';
}

int ReadWPSummFrom(std::FILE* f, WPSumm* summary, Stream* stream) {
  std::memset(summary, 0, sizeof *summary);
  WPFile file(f);
  unsigned char prefix[kPrefixSize];
  if (!file.Seek(0) || !file.Read(prefix, sizeof prefix)) {
    LogMsg(stream, "Can't read file header.  File not a WP document.");
    return kFailed;
  }
  // The signature is tested before the product and file type, so a foreign file gets the "not a WP
  // file" message whatever its later bytes hold.
  if (layout::GetU8(prefix, kMagic) != kMagicByte ||
      std::memcmp(layout::FieldPtr(prefix, kLetters), kLettersText, kLetters.width) != 0) {
    LogMsg(stream, "File not a WP file.");
    return kFailed;
  }
  if (layout::GetU8(prefix, kProductType) != kProductWordPerfect ||
      layout::GetU8(prefix, kFileType) != kFileDocument) {
    LogMsg(stream, "File not a WP document.");
    return kFailed;
  }
  uint8_t major = layout::GetU8(prefix, kMajorVersion);
  uint8_t minor = layout::GetU8(prefix, kMinorVersion);
  // Major and minor must match as a pair: 0 with 1, or 2 with 0. The prefix read has left the file
  // at offset 16, where the layout readers expect it.
  if (major == kMajor51 && minor == kMinor51) return ReadWP51Summary(file, summary, stream);
  if (major == kMajor60 && minor == kMinor60) return ReadWP60Summary(file, summary, stream);
  return kFailed;  // another version: only the final line says so
}

int ReadWPSumm(const char* path, WPSumm* summary, Stream* stream) {
  // ReadWPSummFrom clears the summary too, but it is not reached when the open fails.
  std::memset(summary, 0, sizeof *summary);
  int rc = kFailed;
  Stream* file = OpenFileMsg(path, "rb", "WP document", kOpenReport, stream);
  if (file != nullptr) {
    rc = ReadWPSummFrom(StreamFile(file), summary, stream);
    CloseFile(file);
  }
  if (rc != kDone) LogMsg(stream, "   Unable to read summary for file %s.", path);
  return rc;
}
