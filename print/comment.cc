/*
 * Prints a document's comment under a centred heading. PrnComment reads the text into one buffer
 * and cuts it at its newlines, and WrapLine wraps each part, converts it and prints it.
 */
#include "print/comment.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "lib/engine/product_strings.h"
#include "lib/profile/field_table.h"
#include "lib/report/report.h"
#include "print/prn_run.h"
#include "print/wrap.h"


void WrapLine(const char* text) {
  for (std::string_view piece : WrapPieces(text)) {
    CheckAbort();
    char line[kWrapColumns * 3 + 1];  // native may need 3 bytes a character
    // A piece is a view without a terminator of its own; the copy adds one and gives ConvertText
    // room to grow the text in place.
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(piece.size()),
                  piece.data());
    ConvertText(kToNative, line, sizeof line);
    FilePrintf(g_run.out, "%s\n", line);
  }
}

void PrnComment(const ProfileRecord& profile) {
  FilePrintf(g_run.out, "\n");
  {
    char heading[kCommentBufferSize];
    GetStr(42, kStrNative, heading, sizeof heading, "", g_run.err);
    CenterPrintf(g_run.out, "%s\n", heading);
  }
  FilePrintf(g_run.out, "\n");

  // The comment stays in the internal character set until each printed
  // line is converted, so that the 79 columns count characters.
  static char comment[kCommentBufferSize];
  // The buffer is static and keeps its contents between calls, so the previous comment is cleared
  // first.
  std::memset(comment, 0, sizeof comment);
  if (GetProfileComment(ProfileDocNumber(profile), 0, comment, sizeof comment,
                        g_run.err) != 0)
    return;
  if (g_program.debug) {
    DumpChars(comment, sizeof comment, StdOut, '\n');
    PrintMsg("Buffer length: %d\n", static_cast<int>(std::strlen(comment)));
  }
  char* piece = comment;
  for (;;) {
    char* newline = std::strchr(piece, '\n');
    if (newline == nullptr) break;
    *newline = '\0';
    WrapLine(piece);
    piece = newline + 1;
  }
  // What follows the last newline is still to be printed; for a comment without newlines that is
  // the whole text.
  WrapLine(piece);
}
