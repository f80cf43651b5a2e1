// The source form of our manual pages (man/*.N.md, described in
// man/README.md), read into a tree of blocks that roff_writer turns into a
// page and page_facts reads the switch, command and example lists from.
#pragma once

#include <string>
#include <vector>

struct Block {
  enum Kind {
    kSection,     // "## TITLE"         text = the title
    kSubsection,  // "### Title"        text = the title
    kParagraph,   // text lines         lines = the lines, trimmed
    kVerbatim,    // 4-space indent     lines = the lines, indent removed
    kBullet,      // "- item"           children = the item's blocks
    kDefinition,  // ": term {tag}"     text = the term, tags, children = its body
  };
  Kind kind;
  std::string text;
  std::vector<std::string> lines;
  std::vector<Block> children;
  std::vector<std::string> tags;  // a definition's trailing {repeat} and {required}
  std::string where;  // "file:line" of the block's first line, for messages
};

struct Page {
  std::string name;     // from the title line "# NAME(SECTION) -- SUMMARY"
  std::string section;  // "1", "5", "7"
  std::string summary;  // the NAME line's text after the dash
  std::vector<Block> blocks;
};

// Reads the page source `path`. "@include FILE" lines are read from FILE
// relative to `include_root` (man/). False with a message "file:line: why"
// in *error when the source is malformed.
bool ReadPage(const std::string& path, const std::string& include_root, Page* page,
              std::string* error);

// The same for a source already in memory (tests); `name` is used in messages.
bool ParsePage(const std::string& text, const std::string& name, const std::string& include_root,
               Page* page, std::string* error);
