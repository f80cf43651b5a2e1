/*
 * Reads the text of a page into a Page. ParsePage first has ExpandLines flatten the text, with its
 * includes and without its comments, into lines that remember their file and number; then the
 * first line with text goes to ParseTitle and the rest to ParseBlocks. ParseBlocks calls itself on
 * the body of a bullet or definition, with two blanks of indent removed, so each level sees its
 * text from column 1. The first error ends the parse.
 */
#include "man/gen/page_source.h"

#include <fstream>
#include <sstream>

namespace {

struct SourceLine {
  std::string text;
  // FILE:LINE of the source; it stays with the line through includes and nested bodies, so an
  // error can name the place.
  std::string where;
};

using Lines = std::vector<SourceLine>;

// The page itself has depth 0. A file that includes itself ends in an error at this depth instead
// of endless recursion.
constexpr int kMaxIncludeDepth = 8;

bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A line of nothing but blanks has its full length as indent, so callers test Blank first.
std::size_t Indent(const std::string& s) {
  std::size_t n = s.find_first_not_of(' ');
  return n == std::string::npos ? s.size() : n;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Binary mode keeps the bytes as they are; ExpandLines drops the CR of a CRLF ending. An empty
// file counts as read.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

// Splits text into lines, drops <!-- comments --> and replaces "@include
// FILE" lines by FILE's lines (each line keeps the place it came from).
bool ExpandLines(const std::string& text, const std::string& name, const std::string& root,
                 int depth, Lines* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool in_comment = false;
  while (std::getline(in, line)) {
    ++number;
    std::string where = name + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comes before the comment test, so a tab is refused inside comments too.
    if (line.find('\t') != std::string::npos) {
      *error = where + ": a tab; indent with blanks";
      return false;
    }
    // A comment is dropped by whole lines and begins only in column 1: text after --> on its last
    // line goes too, and a <!-- further along a line is ordinary text.
    if (in_comment || StartsWith(line, "<!--")) {
      in_comment = line.find("-->") == std::string::npos;
      continue;
    }
    if (StartsWith(line, "@include ")) {
      std::string file = Trim(line.substr(9));
      if (depth >= kMaxIncludeDepth) {
        *error = where + ": includes nested too deep";
        return false;
      }
      std::string included;
      if (file.empty() || !ReadFile(root + "/" + file, &included)) {
        *error = where + ": cannot read the included file " + root + "/" + file;
        return false;
      }
      // The lines are appended to the same list under the included file's own name. The root is
      // passed on unchanged, so a nested include is not relative to the file it stands in.
      if (!ExpandLines(included, file, root, depth + 1, out, error)) return false;
      continue;
    }
    out->push_back({line, where});
  }
  if (in_comment) {
    *error = name + ": a comment that is never closed with -->";
    return false;
  }
  return true;
}

// The lines after `j` that belong to a list item or definition begun on the
// line before: indented by two or more blanks, with blank lines between
// them. Returns the end; the lines go to *body with two blanks removed.
std::size_t CollectBody(const Lines& lines, std::size_t j, std::size_t end, Lines* body) {
  while (j < end) {
    if (Blank(lines[j].text)) {
      std::size_t k = j;
      while (k < end && Blank(lines[k].text)) ++k;
      // Blank lines belong to the body only when an indented line follows; otherwise j stays on
      // the first of them and the caller skips them.
      if (k == end || Indent(lines[k].text) < 2) break;
      for (; j < k; ++j) body->push_back({"", lines[j].where});
    } else if (Indent(lines[j].text) >= 2) {
      body->push_back({lines[j].text.substr(2), lines[j].where});
      ++j;
    } else {
      break;
    }
  }
  return j;
}

// Moves the {tag} words at the end of a definition's term into b->tags.
bool SplitTags(Block* b, std::string* error) {
  // Works from the right, hence the insert at the front: "/x {repeat} {required}" yields the tags
  // repeat, required and the term /x.
  while (!b->text.empty() && b->text.back() == '}') {
    std::size_t open = b->text.rfind('{');
    if (open == std::string::npos) break;
    std::string tag = b->text.substr(open + 1, b->text.size() - open - 2);
    if (tag != "repeat" && tag != "required") {
      *error = b->where + ": unknown tag {" + tag + "}; the tags are {repeat} and {required}";
      return false;
    }
    b->tags.insert(b->tags.begin(), tag);
    b->text = Trim(b->text.substr(0, open));
  }
  return true;
}

bool StartsBlock(const std::string& s) {
  return StartsWith(s, "#") || StartsWith(s, "- ") || StartsWith(s, ": ") || Indent(s) > 0;
}

bool ParseBlocks(const Lines& lines, std::vector<Block>* out, std::string* error) {
  std::size_t i = 0, end = lines.size();
  while (i < end) {
    const std::string& s = lines[i].text;
    const std::string& where = lines[i].where;
    if (Blank(s)) {
      ++i;
    } else if (StartsWith(s, "### ") || StartsWith(s, "## ")) {
      bool sub = StartsWith(s, "### ");
      std::string title = Trim(s.substr(sub ? 4 : 3));
      if (title.empty()) {
        *error = where + ": a heading without a title";
        return false;
      }
      out->push_back({sub ? Block::kSubsection : Block::kSection, title, {}, {}, {}, where});
      ++i;
    } else if (StartsWith(s, "#")) {
      *error = where + ": only \"## \" and \"### \" headings may follow the title line";
      return false;
    } else if (Indent(s) >= 4) {
      Block b{Block::kVerbatim, "", {}, {}, {}, where};
      std::size_t j = i;
      while (j < end && (Blank(lines[j].text) || Indent(lines[j].text) >= 4)) {
        // Blank lines are stored empty whatever their length; substr(4) would throw on one shorter
        // than four.
        b.lines.push_back(Blank(lines[j].text) ? "" : lines[j].text.substr(4));
        ++j;
      }
      while (!b.lines.empty() && b.lines.back().empty()) b.lines.pop_back();
      out->push_back(b);
      i = j;
    } else if (Indent(s) > 0) {
      *error = where + ": indented by " + std::to_string(Indent(s)) +
               " blanks; a paragraph starts in column 1, an example is indented by 4";
      return false;
    } else if (StartsWith(s, "- ") || StartsWith(s, ": ")) {
      bool bullet = StartsWith(s, "- ");
      Block b{bullet ? Block::kBullet : Block::kDefinition, "", {}, {}, {}, where};
      Lines body;
      if (bullet) {
        // The text after the dash becomes the first body line, so it forms one paragraph with
        // indented text right below it.
        body.push_back({s.substr(2), where});
      } else {
        b.text = Trim(s.substr(2));
        if (!SplitTags(&b, error)) return false;
        if (b.text.empty()) {
          *error = where + ": a definition without a term";
          return false;
        }
      }
      i = CollectBody(lines, i + 1, end, &body);
      // Column 1 of the body is column 3 of the item, so six blanks under an item become the four
      // of a verbatim block.
      if (!ParseBlocks(body, &b.children, error)) return false;
      out->push_back(b);
    } else {
      Block b{Block::kParagraph, "", {}, {}, {}, where};
      std::size_t j = i;
      while (j < end && !Blank(lines[j].text) && (j == i || !StartsBlock(lines[j].text))) {
        b.lines.push_back(Trim(lines[j].text));
        ++j;
      }
      out->push_back(b);
      i = j;
    }
  }
  return true;
}

// "# NAME(SECTION) -- SUMMARY"
bool ParseTitle(const SourceLine& line, Page* page, std::string* error) {
  const std::string& s = line.text;
  std::size_t open = s.find('('), close = s.find(')'), dash = s.find(" -- ");
  if (!StartsWith(s, "# ") || open == std::string::npos || close == std::string::npos ||
      dash == std::string::npos || !(open < close && close < dash)) {
    *error = line.where + ": the first line must be \"# NAME(SECTION) -- SUMMARY\"";
    return false;
  }
  // The line begins with "# ", so open is at least 2 and open - 2 cannot wrap. For "# QLDemo(1) --
  // x" open is 8 and the name is the six characters from 2.
  page->name = Trim(s.substr(2, open - 2));
  page->section = s.substr(open + 1, close - open - 1);
  page->summary = Trim(s.substr(dash + 4));
  if (page->name.empty() || page->section.empty() || page->summary.empty() ||
      page->section.find_first_not_of("0123456789") != std::string::npos) {
    *error = line.where + ": the title needs a name, a section number and a summary";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePage(const std::string& text, const std::string& name, const std::string& include_root,
               Page* page, std::string* error) {
  Lines lines;
  if (!ExpandLines(text, name, include_root, 0, &lines, error)) return false;
  std::size_t first = 0;
  while (first < lines.size() && Blank(lines[first].text)) ++first;
  if (first == lines.size()) {
    *error = name + ": an empty page";
    return false;
  }
  if (!ParseTitle(lines[first], page, error)) return false;
  Lines rest(lines.begin() + static_cast<long>(first) + 1, lines.end());
  // Blocks are appended and none are cleared, so the caller passes a fresh Page.
  if (!ParseBlocks(rest, &page->blocks, error)) return false;
  // Checked after the whole parse, so an error in a single line is reported first.
  if (page->blocks.empty() || page->blocks.front().kind != Block::kSection) {
    *error = name + ": the title line must be followed by a \"## \" section";
    return false;
  }
  return true;
}

bool ReadPage(const std::string& path, const std::string& include_root, Page* page,
              std::string* error) {
  std::string text;
  if (!ReadFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  std::size_t slash = path.rfind('/');
  // Only the base name goes into the places, so they read the same whatever directory the page is
  // in.
  return ParsePage(text, slash == std::string::npos ? path : path.substr(slash + 1), include_root,
                   page, error);
}
