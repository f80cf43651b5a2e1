/*
 * Walks a page's block tree depth first and appends man macros to one growing string. WriteRoff
 * puts the fixed header and the NAME line there, then hands over the blocks; TopBlock emits each
 * block's macro, and Body takes the contents of bullets and definitions, calling TopBlock again
 * for nested items. Text goes through RenderInline, which can fail; the first failure fills the
 * shared error string and comes back as false through each caller.
 */
#include "man/gen/roff_writer.h"

#include "man/gen/inline_text.h"

namespace {

class Writer {
 public:
  explicit Writer(std::string* error) : error_(error) {}

  bool Blocks(const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
      if (!TopBlock(b)) return false;
    return true;
  }

  // A failed render appends nothing. On success the output ends with a newline, which Term counts
  // on.
  bool Line(const std::string& text, bool term, const std::string& where) {
    std::string r, why;
    if (!RenderInline(text, term, &r, &why)) {
      *error_ = where + ": " + why;
      return false;
    }
    out_ += r + "\n";
    return true;
  }

  void Macro(const std::string& m) { out_ += m + "\n"; }
  std::string& Text() { return out_; }

 private:
  bool Lines(const Block& b) {
    for (const std::string& l : b.lines)
      if (!Line(l, false, b.where)) return false;
    return true;
  }

  void Verbatim(const Block& b) {
    Macro(".nf");
    for (const std::string& l : b.lines) out_ += (l.empty() ? std::string() : RenderVerbatim(l)) + "\n";
    Macro(".fi");
  }

  bool Term(const Block& b) {
    std::string term = b.text;
    if (!Line(term, true, b.where)) return false;
    // Line has just ended the output with a newline, so each pass removes it before adding its tag
    // and a new one: a term tagged repeat, then required, ends in " (repeatable) (required)".
    for (const std::string& tag : b.tags) {
      // The tags follow the term on its line, in roman.
      out_.pop_back();
      out_ += tag == "repeat" ? " (repeatable)\n" : " (required)\n";
    }
    return true;
  }

  bool TopBlock(const Block& b) {
    switch (b.kind) {
      case Block::kSection: Macro(".SH \"" + b.text + "\""); return true;
      case Block::kSubsection: Macro(".SS \"" + b.text + "\""); return true;
      case Block::kParagraph: Macro(".PP"); return Lines(b);
      case Block::kVerbatim:
        Macro(".PP");
        Macro(".RS 4");
        Verbatim(b);
        Macro(".RE");
        return true;
      case Block::kBullet: Macro(".IP \\(bu 2"); return Body(b.children);
      case Block::kDefinition: Macro(".TP"); return Term(b) && Body(b.children);
    }
    return true;
  }

  // The blocks of a list item or definition, at the item's indent.
  bool Body(const std::vector<Block>& body) {
    for (std::size_t i = 0; i < body.size(); ++i) {
      const Block& b = body[i];
      switch (b.kind) {
        case Block::kParagraph:
          // The first paragraph follows directly on the bullet or term its caller wrote; a later
          // block needs its own .IP to start a new paragraph without losing the indent.
          if (i > 0) Macro(".IP");
          if (!Lines(b)) return false;
          break;
        case Block::kVerbatim:
          Macro(".IP");
          Verbatim(b);
          break;
        case Block::kBullet:
        case Block::kDefinition:
          Macro(".RS");
          // A run of items nested in this body.
          for (; i < body.size() && (body[i].kind == Block::kBullet ||
                                     body[i].kind == Block::kDefinition); ++i)
            if (!TopBlock(body[i])) return false;
          // The inner loop stops one past the run and the outer loop adds one again. With items at
          // 1 and 2 it stops at 3, steps back to 2, and the block at 3 is handled next instead of
          // skipped.
          --i;
          Macro(".RE");
          break;
        case Block::kSection:
        case Block::kSubsection:
          *error_ = b.where + ": a heading inside a list item or definition";
          return false;
      }
    }
    return true;
  }

  std::string out_;
  std::string* error_;
};

}  // namespace

bool WriteRoff(const Page& page, const std::string& source, const std::string& origin,
               std::string* out, std::string* error) {
  Writer w(error);
  w.Macro(".\\\" Made by ql-mangen from " + origin + ": edit that file, not this one.");
  w.Macro(".TH \"" + page.name + "\" \"" + page.section + "\" \"\" \"" + source +
          "\" \"Quillon batch utilities\"");
  // Left-adjusted and unhyphenated: switches, paths and commands stay whole.
  w.Macro(".ad l");
  w.Macro(".nh");
  w.Macro(".SH NAME");
  // The NAME line is what whatis and apropos read: name, "\-", summary.
  std::string summary;
  if (!RenderInline(page.summary, false, &summary, error)) return false;
  w.Text() += RenderVerbatim(page.name) + " \\- " + summary + "\n";
  if (!w.Blocks(page.blocks)) return false;
  *out = w.Text();
  return true;
}
