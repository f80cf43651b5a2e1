/*
 * Answers questions about a parsed page by reading one of its sections. Each of the public
 * functions takes the blocks of a fixed section from SectionBlocks; switch and command terms lose
 * their marks through PlainText, while example commands are gathered from verbatim blocks at any
 * depth and are not passed through it.
 */
#include "man/gen/page_facts.h"

#include <algorithm>
#include <cctype>

#include "man/gen/inline_text.h"

namespace {

// The blocks of section `title` (up to the next "## " section).
std::vector<const Block*> SectionBlocks(const Page& page, const std::string& title) {
  // Points into page.blocks, so the result is good only while the page lives and its blocks do not
  // change.
  std::vector<const Block*> out;
  bool in = false;
  for (const Block& b : page.blocks) {
    if (b.kind == Block::kSection) {
      in = b.text == title;
    } else if (in) {
      out.push_back(&b);
    }
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Declared ahead because the two overloads call each other to go down through children.
void CollectExamples(const std::vector<Block>& blocks, std::vector<std::string>* out);

void CollectExamples(const Block& b, std::vector<std::string>* out) {
  if (b.kind == Block::kVerbatim) {
    // A line that ends with a backslash goes on on the next line.
    bool more = false;
    for (const std::string& l : b.lines) {
      if (!more && l.rfind("$ ", 0) != 0) continue;
      std::string text = more ? l : l.substr(2);
      bool next = !text.empty() && text.back() == '\\';
      if (next) text.pop_back();
      // The flag more is only true after a line of this block was added, so back() exists.
      if (more) out->back() += text; else out->push_back(text);
      more = next;
    }
  }
  CollectExamples(b.children, out);
}

void CollectExamples(const std::vector<Block>& blocks, std::vector<std::string>* out) {
  for (const Block& b : blocks) CollectExamples(b, out);
}

}  // namespace

bool SwitchList(const Page& page, std::vector<std::string>* out, std::string* error) {
  out->clear();
  for (const Block* b : SectionBlocks(page, "SWITCHES")) {
    if (b->kind != Block::kDefinition) continue;
    std::string term = PlainText(b->text);
    std::string flags;
    // Tags belong to the whole term, so every switch named in it gets them.
    for (const std::string& tag : b->tags) flags += " " + tag;
    std::size_t start = 0;
    // With <= an empty term still enters the loop once and is refused below; with < it would be
    // skipped without an error.
    while (start <= term.size()) {
      std::size_t comma = term.find(", ", start);
      std::string form = term.substr(start, comma == std::string::npos ? std::string::npos
                                                                       : comma - start);
      if (form.size() < 2 || form[0] != '/') {
        *error = b->where + ": \"" + form + "\" in the term \"" + term +
                 "\" is not a switch (/name, /name=VALUE or /name[=VALUE])";
        return false;
      }
      // For /chg=field,from end is 4, so the name is CHG and the kind is "value".
      std::size_t end = form.find_first_of("=[", 1);
      std::string name = Upper(form.substr(1, end == std::string::npos ? std::string::npos : end - 1));
      const char* kind = end == std::string::npos ? "none" : form[end] == '=' ? "value" : "optional";
      out->push_back(name + " " + kind + flags);
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
  }
  // Reached only on success; after an error the list holds the entries gathered so far, in page
  // order.
  std::sort(out->begin(), out->end());
  return true;
}

std::vector<std::string> CommandList(const Page& page) {
  std::vector<std::string> out;
  for (const Block* b : SectionBlocks(page, "COMMANDS"))
    if (b->kind == Block::kDefinition) out.push_back(PlainText(b->text));
  return out;
}

std::vector<std::string> ExampleCommands(const Page& page) {
  std::vector<std::string> out;
  for (const Block* b : SectionBlocks(page, "EXAMPLES")) CollectExamples(*b, &out);
  return out;
}
