// Translation tables: build, halving search, translation.
#include "import/translation_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/parse_text.h"
#include "import/text_line.h"
#include "lib/charset/utf8.h"
#include "lib/console/console.h"
#include "lib/engine/file_handles.h"
#include "qlwin/layout/coding.h"

namespace {

constexpr layout::Field kRecordLength{0, 2};
constexpr layout::Field kRecordCount{2, 4};
constexpr layout::Field kKeyKind{6, 2};
constexpr uint16_t kTextKeys = 0;

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Line order: byte by byte, A-Z as a-z; a line that is the start of the
// other sorts first.
int CompareLines(const char* a, std::size_t alen, const char* b, std::size_t blen) {
  std::size_t n = alen < blen ? alen : blen;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return alen == blen ? 0 : alen < blen ? -1 : 1;
}

// The key against the first characters of a record (zero-padded to its
// length L), as many as the key has: the same order as CompareLines, so the
// halving search agrees with the sortedness the build checked.
int CompareKey(const char* key, std::size_t keylen, const char* record, std::size_t L) {
  for (std::size_t i = 0; i < keylen; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(key[i]));
    unsigned char y = i < L ? Fold(static_cast<unsigned char>(record[i])) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The record found by the last lookup, terminated.
char g_found[kTableRecordMax + 1];

bool ReadAt(int fd, void* out, std::size_t count, uint64_t offset) {
  char* p = static_cast<char*>(out);
  while (count > 0) {
    ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Reads and checks the header of an open table file: the key kind is 0, a
// record is at most 4095 bytes, and the file holds exactly N records.
bool ReadHeader(int fd, uint16_t* L, uint32_t* N) {
  unsigned char header[kTableHeaderSize];
  struct stat st;
  if (!ReadAt(fd, header, sizeof header, 0) || fstat(fd, &st) != 0) return false;
  *L = layout::GetU16(header, kRecordLength);
  *N = layout::GetU32(header, kRecordCount);
  return layout::GetU16(header, kKeyKind) == kTextKeys && *L <= kTableRecordMax &&
         static_cast<uint64_t>(st.st_size) ==
             kTableHeaderSize + static_cast<uint64_t>(*N) * *L;
}

// Halving over records 1..N, one record read per step. The record found is
// left terminated in g_found. A read that fails means the file is damaged.
bool Search(int fd, uint16_t L, uint32_t N, const char* key, bool* damaged) {
  const std::size_t keylen = std::strlen(key);
  uint64_t low = 1, high = N;
  while (low <= high) {
    uint64_t middle = (low + high) / 2;
    if (!ReadAt(fd, g_found, L, kTableHeaderSize + (middle - 1) * L)) {
      *damaged = true;
      return false;
    }
    g_found[L] = '\0';
    int c = CompareKey(key, keylen, g_found, L);
    if (c == 0) return true;
    if (c < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return false;
}

[[noreturn]] void Damaged(const char* path, Stream* log) {
  FatalMsg(kExitNoFile, log, "Translation table %s is damaged.\n", path);
}

int FileOf(Stream* s) { return fileno(StreamFile(s)); }

// A failed build: the partial file goes, the source is closed.
int BuildFailed(Stream* in, std::FILE* out, const std::string& temp) {
  if (out != nullptr) std::fclose(out);
  if (!temp.empty()) unlink(FileSystemName(temp.c_str()));
  CloseFile(in);
  return kFailed;
}

}  // namespace

bool BuiltTablePath(char* out, std::size_t size, const char* tdir, const char* source) {
  const char* slash = std::strrchr(source, '/');
  std::string name = slash != nullptr ? slash + 1 : source;
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += ".RND";
  std::string path = tdir != nullptr ? tdir : "";
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  if (path.size() + 1 > size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

int BuildTable(const char* source, const char* built, Stream* stream) {
  Stream* in = OpenFileMsg(source, "r", "Table input", kOpenReport, stream);
  if (in == nullptr) return kFailed;
  std::FILE* src = StreamFile(in);
  StatusMsg(0, "Building %s", built);

  // First pass: the number of lines and the longest.
  char line[kTextLineSize];
  uint64_t lines = 0;
  std::size_t longest = 0;
  TextLineInfo info;
  for (long n; (n = ReadTextLine(src, line, sizeof line, &info)) >= 0;) {
    ++lines;
    if (info.cut || info.nul) {
      LogMsg(stream, info.cut ? "Line %llu of %s is longer than %zu characters."
                              : "Line %llu of %s holds a NUL byte (not a text file?).",
             static_cast<unsigned long long>(lines), source, kTableRecordMax);
      return BuildFailed(in, nullptr, "");
    }
    if (static_cast<std::size_t>(n) > longest) longest = static_cast<std::size_t>(n);
  }
  // A read error (a directory named as the source, say) is no empty table.
  if (std::ferror(src) || lines > UINT32_MAX || std::fseek(src, 0, SEEK_SET) != 0) {
    LogMsg(stream, "Error reading the Table input file %s.", source);
    return BuildFailed(in, nullptr, "");
  }
  const uint16_t L = static_cast<uint16_t>(longest);
  const uint32_t N = static_cast<uint32_t>(lines);

  // The table goes into a new file beside the built path first.
  std::string temp = std::string(built) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      close(fd);
      unlink(temp.c_str());
    }
    FilePrintf(stream, "Cannot open the Table output file: %s\n", built);
    return BuildFailed(in, nullptr, "");
  }
  unsigned char header[kTableHeaderSize];
  layout::PutU16(header, kRecordLength, L);
  layout::PutU32(header, kRecordCount, N);
  layout::PutU16(header, kKeyKind, kTextKeys);
  if (std::fwrite(header, 1, sizeof header, out) != sizeof header) {
    FilePrintf(stream, "Error writing to %s! %d\n", built, errno);
    return BuildFailed(in, out, temp);
  }

  // Second pass: each line as one record, each checked against the line
  // above it (the first against an empty line).
  char record[kTableRecordMax + 1];
  char prev[kTextLineSize] = "";
  std::size_t prevLen = 0;
  uint64_t written = 0;
  for (long n; (n = ReadTextLine(src, line, sizeof line, &info)) >= 0;) {
    const std::size_t len = static_cast<std::size_t>(n);
    if (++written > N || len > L || info.cut || info.nul) {
      LogMsg(stream, "File %s changed while the table was built.", source);
      return BuildFailed(in, out, temp);
    }
    std::memcpy(record, line, len);
    std::memset(record + len, 0, L - len);
    if (std::fwrite(record, 1, L, out) != L) {
      FilePrintf(stream, "Error writing to %s! %d\n", built, errno);
      return BuildFailed(in, out, temp);
    }
    if (CompareLines(prev, prevLen, line, len) > 0) {
      LogMsg(stream, "File %s is not sorted correctly!", source);
      FilePrintf(stream, "Prev line was: %s\n", prev);
      FilePrintf(stream, "Curr line is : %s\n", line);
      return BuildFailed(in, out, temp);
    }
    std::memcpy(prev, line, len + 1);
    prevLen = len;
  }
  if (written != N || std::ferror(src)) {
    LogMsg(stream, "File %s changed while the table was built.", source);
    return BuildFailed(in, out, temp);
  }
  CloseFile(in);
  int closed = std::fclose(out);
  if (closed != 0 || std::rename(temp.c_str(), FileSystemName(built)) != 0) {
    unlink(temp.c_str());
    LogMsg(stream, "Error writing to the Destination Table file %s.", built);
    return kFailed;
  }
  StatusMsg(kStatusEndLine, "Built %s", built);
  return kDone;
}

const char* TableLookup(const char* tablePath, Stream* log, const char* key) {
  RequestHandle();
  Stream* file = OpenFileMsg(tablePath, "rb", "Table", kOpenFatal, nullptr);
  uint16_t L = 0;
  uint32_t N = 0;
  bool damaged = !ReadHeader(FileOf(file), &L, &N);
  bool found = !damaged && Search(FileOf(file), L, N, key, &damaged);
  CloseFile(file);
  ReleaseHandle();
  if (damaged) Damaged(tablePath, log);
  return found ? g_found : nullptr;
}

const char* TableFind(TranslationTable* table, Stream* log, const char* key) {
  if (table->file == nullptr) {
    RequestHandle();
    table->file = OpenFileMsg(table->path, "rb", "Table", kOpenFatal, nullptr);
    if (!ReadHeader(FileOf(table->file), &table->recordLength, &table->records))
      Damaged(table->path, log);
  }
  bool damaged = false;
  bool found = Search(FileOf(table->file), table->recordLength, table->records, key, &damaged);
  if (damaged) Damaged(table->path, log);
  return found ? g_found : nullptr;
}

void CloseTable(TranslationTable* table) {
  if (table->file == nullptr) return;
  CloseFile(table->file);
  table->file = nullptr;
  ReleaseHandle();
}

int Translate(char* value, std::size_t capacity, TranslationTable* table,
              const char* defaultValue, Stream* err, bool debug) {
  const std::string key = std::string("\"") + value + "\"";
  const char* record = TableFind(table, err, key.c_str());
  if (record != nullptr) {
    char field[kTextLineSize];
    if (ParseText(kParseFromText, record, ',', '"', ".S", {ParseOut::Text(field)}) != kParseDone) {
      FilePrintf(err, "Line formated incorrectly in Translation file %s.  Line was: %s\n",
                 table->path, record);
      return kFailed;
    }
    CopyCut(value, capacity, field);
  } else if (defaultValue != nullptr && defaultValue[0] != '\0') {
    CopyCut(value, capacity, defaultValue);
  } else {
    FilePrintf(err, "Translation Error: %s is not in table and no default is supplied\n",
               key.c_str());
    return kFailed;
  }
  if (debug) PrintMsg("Field as translated: %s\n", value);
  return kDone;
}
