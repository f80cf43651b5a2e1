// Line reading with bounded buffers.
#include "import/text_line.h"

#include <cstring>

long ReadTextLine(std::FILE* file, char* buf, std::size_t size, TextLineInfo* info) {
  TextLineInfo seen;
  if (size == 0) return -1;
  std::size_t n = 0;
  bool any = false, ended = false;
  while (n + 1 < size) {
    int c = getc_unlocked(file);
    if (c == EOF) break;
    any = true;
    if (c == '\n') {
      ended = true;
      break;
    }
    if (c == '\0') seen.nul = true;
    buf[n++] = static_cast<char>(c);
  }
  if (!any) {
    buf[0] = '\0';
    if (info != nullptr) *info = seen;
    return -1;
  }
  if (!ended && n + 1 == size) {
    // The buffer is full: the line ends here only when its line feed (or
    // CR LF) comes next.
    int c = getc_unlocked(file);
    if (c == '\n') {
      ended = true;
    } else if (c == '\r') {
      int d = getc_unlocked(file);
      if (d == '\n') {
        ended = true;
        buf[n] = '\0';
        if (info != nullptr) *info = seen;
        return static_cast<long>(n);
      }
      // Both go back for the next line (glibc takes back more than one
      // character; these were just read from the buffer).
      if (d != EOF) ungetc(d, file);
      ungetc('\r', file);
      seen.cut = true;
    } else if (c != EOF) {
      ungetc(c, file);
      seen.cut = true;
    }
  }
  if (ended && n > 0 && buf[n - 1] == '\r') --n;
  buf[n] = '\0';
  if (info != nullptr) *info = seen;
  return static_cast<long>(n);
}

bool ReadWholeLine(std::FILE* file, WholeLine* line, std::size_t keep) {
  line->rest.clear();
  line->restCut = false;
  if (ReadTextLine(file, line->text, sizeof line->text, &line->info) < 0) return false;
  if (!line->info.cut) return true;
  char piece[kTextLineSize];
  TextLineInfo info;
  do {
    long n = ReadTextLine(file, piece, sizeof piece, &info);
    if (n < 0) break;
    if (info.nul) line->info.nul = true;
    std::size_t take = static_cast<std::size_t>(n);
    if (line->rest.size() + take > keep) {
      take = keep - line->rest.size();
      line->restCut = true;
    }
    line->rest.append(piece, take);
  } while (info.cut);
  return true;
}
