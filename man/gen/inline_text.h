// Inline markup of the page source: `literal` (bold, shown as typed),
// **bold**, *italic*, and \c for a character taken as it is (\*, \`, \\).
#pragma once

#include <string>

// Renders one source line as a roff text line. In `term` mode (the terms of
// definitions: switches, commands, files) the text is bold and every
// character is shown as typed; otherwise the text is roman and only
// `literal` spans are. False with *error when a mark is not closed.
bool RenderInline(const std::string& text, bool term, std::string* out, std::string* error);

// A verbatim line: every character shown as typed, no markup.
std::string RenderVerbatim(const std::string& text);

// The text without its marks (what the reader sees), for the switch and
// command lists.
std::string PlainText(const std::string& text);
