/*
 * Turns one line of page text into roff, or into plain text with the marks taken off. RenderInline
 * scans the line once, flips bold and italic at the marks and writes a font change only when the
 * next character needs one. It and RenderVerbatim pass each shown character to AppendChar, which
 * escapes it and moves the position on, and both finish with SafeLineStart.
 */
#include "man/gen/inline_text.h"

#include <cstdio>

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for ASCII and for
// a stray byte, which is then shown as U+FFFD).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return 3;
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
  // these all count as stray.
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  return 1;
}

// Appends the character at text[*pos] as roff, advancing *pos. `literal`
// shows - ' ` as the ASCII characters a reader types.
void AppendChar(const std::string& text, std::size_t* pos, bool literal, std::string* out) {
  unsigned char c = static_cast<unsigned char>(text[*pos]);
  if (c >= 0x80) {
    std::size_t n = SequenceLength(c);
    unsigned code = 0xFFFD;
    if (n > 1 && *pos + n <= text.size()) {
      // Keeps the payload bits of the lead byte: for C3 A9 n is 2, the mask 0x1F leaves 3, and the
      // loop makes (3 << 6) | 0x29 = 0xE9.
      code = c & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(text[*pos + k]);
        // Only the lead byte is used up here, so the byte that broke the sequence is read again as
        // a character of its own.
        if ((t & 0xC0) != 0x80) { code = 0xFFFD; n = 1; break; }
        code = (code << 6) | (t & 0x3F);
      }
    } else {
      n = 1;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\[u%04X]", code);
    *out += buf;
    *pos += n;
    return;
  }
  ++*pos;
  switch (c) {
    case '\\': *out += "\\e"; return;
    case '^': *out += "\\(ha"; return;  // groff would draw these as accents
    case '~': *out += "\\(ti"; return;
    case '`': *out += "\\(ga"; return;
    case '-': *out += literal ? "\\-" : "-"; return;
    case '\'': *out += literal ? "\\(aq" : "'"; return;
    default: *out += static_cast<char>(c);
  }
}

// A roff text line must not begin with a control character.
std::string SafeLineStart(std::string line) {
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
  return line;
}

}  // namespace

bool RenderInline(const std::string& text, bool term, std::string* out, std::string* error) {
  std::string r;
  bool bold = false, italic = false;
  const char* font = "R";
  auto set_font = [&](bool code) {
    // Italic wins over the bold of a term or literal, so *field* in a term is set in I; only **
    // marks together with * give BI.
    const char* want = italic ? (bold ? "BI" : "I") : (bold || code || term) ? "B" : "R";
    if (std::string(want) != font) {
      r += std::string("\\f") + (want[1] ? "(" : "") + want;
      font = want;
    }
  };
  set_font(false);
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      ++i;
      set_font(false);
      AppendChar(text, &i, term, &r);
    } else if (c == '`') {
      std::size_t close = text.find('`', i + 1);
      if (close == std::string::npos) {
        *error = "a `literal` that is not closed: " + text;
        return false;
      }
      set_font(true);
      for (std::size_t k = i + 1; k < close;) AppendChar(text, &k, true, &r);
      i = close + 1;
    } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
      bold = !bold;
      i += 2;
    } else if (c == '*') {
      italic = !italic;
      i += 1;
    } else {
      set_font(false);
      AppendChar(text, &i, term, &r);
    }
  }
  if (bold || italic) {
    *error = std::string("a *") + (bold ? "*bold*" : "italic") + "* mark that is not closed: " + text;
    return false;
  }
  // A roff font change lasts beyond the line, so the next line would inherit it without this.
  if (std::string(font) != "R") r += "\\fR";
  *out = SafeLineStart(r);
  return true;
}

std::string RenderVerbatim(const std::string& text) {
  std::string r;
  for (std::size_t i = 0; i < text.size();) AppendChar(text, &i, true, &r);
  return SafeLineStart(r);
}

std::string PlainText(const std::string& text) {
  std::string r;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      r += text[++i];
    } else if (c == '`') {
      std::size_t close = text.find('`', i + 1);
      // Unlike RenderInline this never fails: an open literal runs to the end of the text.
      if (close == std::string::npos) close = text.size();
      r += text.substr(i + 1, close - i - 1);
      i = close;
    } else if (c != '*') {
      r += c;
    }
  }
  return r;
}
