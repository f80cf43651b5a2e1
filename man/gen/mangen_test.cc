// The manual-page generator: the page source's blocks and refusals, inline
// markup to roff, a whole small page, and the switch, command and example
// lists the tests compare with the programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "man/gen/inline_text.h"
#include "man/gen/page_facts.h"
#include "man/gen/page_source.h"
#include "man/gen/roff_writer.h"

namespace {

Page Parse(const std::string& text, const std::string& root = ".") {
  Page page;
  std::string error;
  // ASSERT_TRUE needs a function that returns void, so a failure here is only recorded and the
  // caller goes on with whatever was parsed.
  EXPECT_TRUE(ParsePage(text, "t.1.md", root, &page, &error)) << error;
  return page;
}

std::string ParseError(const std::string& text, const std::string& root = ".") {
  Page page;
  std::string error;
  EXPECT_FALSE(ParsePage(text, "t.1.md", root, &page, &error)) << text;
  return error;
}

const char kTitle[] = "# QLDemo(1) -- a demo program\n\n";

// Runs the definition, the bullet and the subsection into each other without blank lines, to check
// that the start of a new block is enough to end the one before.
TEST(PageSource, BlocksOfAPage) {
  Page page = Parse(std::string(kTitle) +
                    "## SWITCHES\n"
                    "Intro text\n"
                    "on two lines.\n"
                    "\n"
                    ": /chg=*field*,*from* {repeat} {required}\n"
                    "  First paragraph\n"
                    "  goes on.\n"
                    "\n"
                    "  Second paragraph.\n"
                    "\n"
                    "      verbatim in the body\n"
                    "- a bullet\n"
                    "  continued\n"
                    "### Sub\n"
                    "    verbatim\n"
                    "\n"
                    "      indented more\n");
  EXPECT_EQ(page.name, "QLDemo");
  EXPECT_EQ(page.section, "1");
  EXPECT_EQ(page.summary, "a demo program");
  // ASSERT, not EXPECT: the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(page.blocks.size(), 6u);
  EXPECT_EQ(page.blocks[0].kind, Block::kSection);
  EXPECT_EQ(page.blocks[0].text, "SWITCHES");
  EXPECT_EQ(page.blocks[1].lines, (std::vector<std::string>{"Intro text", "on two lines."}));
  const Block& def = page.blocks[2];
  EXPECT_EQ(def.kind, Block::kDefinition);
  EXPECT_EQ(def.text, "/chg=*field*,*from*");
  EXPECT_EQ(def.tags, (std::vector<std::string>{"repeat", "required"}));
  EXPECT_EQ(def.where, "t.1.md:7");
  ASSERT_EQ(def.children.size(), 3u);
  EXPECT_EQ(def.children[0].lines, (std::vector<std::string>{"First paragraph", "goes on."}));
  EXPECT_EQ(def.children[1].lines, (std::vector<std::string>{"Second paragraph."}));
  // Six blanks in the source: two go as the definition's body indent, and the four left make it a
  // verbatim block.
  EXPECT_EQ(def.children[2].kind, Block::kVerbatim);
  EXPECT_EQ(def.children[2].lines, (std::vector<std::string>{"verbatim in the body"}));
  EXPECT_EQ(page.blocks[3].kind, Block::kBullet);
  ASSERT_EQ(page.blocks[3].children.size(), 1u);
  EXPECT_EQ(page.blocks[3].children[0].lines, (std::vector<std::string>{"a bullet", "continued"}));
  EXPECT_EQ(page.blocks[4].kind, Block::kSubsection);
  // Four blanks are removed from each line, so the deeper line keeps two, and the blank line
  // between stays inside the block.
  EXPECT_EQ(page.blocks[5].lines, (std::vector<std::string>{"verbatim", "", "  indented more"}));
}

TEST(PageSource, IncludesAndCommentsAreExpandedWithTheirPlaces) {
  char dir[] = "/tmp/mangen.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/part.md") << "<!-- a comment\n   over lines -->\nIncluded.\n"
                                                  ": /x\n  bad `mark\n";
  Page page = Parse(std::string(kTitle) + "## A\n@include part.md\n", dir);
  ASSERT_EQ(page.blocks.size(), 3u);
  EXPECT_EQ(page.blocks[1].lines, (std::vector<std::string>{"Included."}));
  EXPECT_EQ(page.blocks[1].where, "part.md:3");
  // A markup error inside the included file names the file and line.
  std::string roff, error;
  // Parsing does not look at inline marks, so the open literal only comes to light when the page
  // is written.
  EXPECT_FALSE(WriteRoff(page, "Q", "t.1.md", &roff, &error));
  EXPECT_EQ(error, "part.md:5: a `literal` that is not closed: bad `mark");
  EXPECT_NE(ParseError(std::string(kTitle) + "## A\n@include missing.md\n", dir)
                .find("t.1.md:4: cannot read the included file"),
            std::string::npos);
  std::remove((std::string(dir) + "/part.md").c_str());
  rmdir(dir);
}

// Each message is matched by its start only, so the rest of its wording may change. The cases
// without a line number come from checks that concern the page as a whole, such as a comment still
// open at the end.
TEST(PageSource, RefusesWhatItCannotMean) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"QLDemo(1) -- x\n## A\n", "t.1.md:1: the first line must be"},
      {"# QLDemo(x) -- x\n## A\n", "t.1.md:1: the title needs"},
      {"# QLDemo(1) -- x\nText first.\n", "t.1.md: the title line must be followed by"},
      {std::string(kTitle) + "## A\n\tTabbed\n", "t.1.md:4: a tab"},
      {std::string(kTitle) + "## A\n  two blanks\n", "t.1.md:4: indented by 2 blanks"},
      {std::string(kTitle) + "## A\n: /x {often}\n", "t.1.md:4: unknown tag {often}"},
      {std::string(kTitle) + "## A\n<!-- open\n", "t.1.md: a comment that is never closed"},
      {std::string(kTitle) + "# Two titles\n", "t.1.md:3: only \"## \" and \"### \""},
      {"", "t.1.md: an empty page"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseError(c.text).rfind(c.error, 0), 0u) << c.text << " gave " << ParseError(c.text);
}

// The term flag makes unmarked text bold and escapes its hyphens and quotes; without it those are
// escaped only inside literals. In the UTF-8 case E2 82 AC gives 2, then 0x82, then 0x20AC. The
// stray C3 is followed by a blank, which is no continuation byte, so the blank survives.
TEST(InlineText, MarkupAndEscapes) {
  struct Case {
    const char* text;
    bool term;
    const char* roff;
  } cases[] = {
      {"plain - text's", false, "plain - text's"},
      {"a `/x-y 'q'` b", false, "a \\fB/x\\-y \\(aqq\\(aq\\fR b"},
      {"*it* and **bold** and ***both***", false,
       "\\fIit\\fR and \\fBbold\\fR and \\f(BIboth\\fR"},
      {"/chg=*field*,*to*", true, "\\fB/chg=\\fIfield\\fB,\\fIto\\fR"},
      {"--code *CODE*", true, "\\fB\\-\\-code \\fICODE\\fR"},
      {"\\*not italic\\* \\`x\\` a\\\\b", false, "*not italic* \\(gax\\(ga a\\eb"},
      {"^file ~user", false, "\\(hafile \\(tiuser"},
      {".starts with a dot", false, "\\&.starts with a dot"},
      {"'quote first", false, "\\&'quote first"},
      {"caf\xC3\xA9 \xE2\x82\xAC", false, "caf\\[u00E9] \\[u20AC]"},
      {"stray \xC3 byte", false, "stray \\[uFFFD] byte"},
  };
  for (const Case& c : cases) {
    std::string out, error;
    ASSERT_TRUE(RenderInline(c.text, c.term, &out, &error)) << c.text << ": " << error;
    EXPECT_EQ(out, c.roff) << c.text;
  }
  std::string out, error;
  EXPECT_FALSE(RenderInline("an *open mark", false, &out, &error));
  EXPECT_NE(error.find("not closed"), std::string::npos);
  EXPECT_FALSE(RenderInline("an `open literal", false, &out, &error));
  // The stars stay because a verbatim line has no markup, and the leading dot gets a zero-width \&
  // so that roff does not take it for a request.
  EXPECT_EQ(RenderVerbatim(".dot -x *y* \\"), "\\&.dot \\-x *y* \\e");
  EXPECT_EQ(PlainText("`create` *DIR* [`--code` *CODE*] \\*"), "create DIR [--code CODE] *");
}

// Compares the whole output, so a change to a single request shows up here. In the expected text
// the first paragraph of a definition follows its term directly, the later one and the verbatim
// block get .IP to keep the indent, and the nested bullet sits between .RS and .RE. The example
// outside a definition is indented by .RS 4 instead.
TEST(RoffWriter, AWholePage) {
  Page page = Parse(
      "# QLDemo(1) -- demo of `x`\n"
      "## SYNOPSIS\n"
      "**QLDemo** [*switches*]\n"
      "## SWITCHES\n"
      ": /a=*v* {repeat}\n"
      "  Text.\n"
      "\n"
      "  More.\n"
      "\n"
      "      ex -1\n"
      "\n"
      "  - nested\n"
      ": /b\n"
      "## EXAMPLES\n"
      "    $ QLDemo /a=1\n");
  std::string roff, error;
  ASSERT_TRUE(WriteRoff(page, "Quillon 1.0", "QLDemo.1.md", &roff, &error)) << error;
  EXPECT_EQ(roff,
            ".\\\" Made by ql-mangen from QLDemo.1.md: edit that file, not this one.\n"
            ".TH \"QLDemo\" \"1\" \"\" \"Quillon 1.0\" \"Quillon batch utilities\"\n"
            ".ad l\n"
            ".nh\n"
            ".SH NAME\n"
            "QLDemo \\- demo of \\fBx\\fR\n"
            ".SH \"SYNOPSIS\"\n"
            ".PP\n"
            "\\fBQLDemo\\fR [\\fIswitches\\fR]\n"
            ".SH \"SWITCHES\"\n"
            ".TP\n"
            "\\fB/a=\\fIv\\fR (repeatable)\n"
            "Text.\n"
            ".IP\n"
            "More.\n"
            ".IP\n"
            ".nf\n"
            "ex \\-1\n"
            ".fi\n"
            ".RS\n"
            ".IP \\(bu 2\n"
            "nested\n"
            ".RE\n"
            ".TP\n"
            "\\fB/b\\fR\n"
            ".SH \"EXAMPLES\"\n"
            ".PP\n"
            ".RS 4\n"
            ".nf\n"
            "$ QLDemo /a=1\n"
            ".fi\n"
            ".RE\n");
}

// Only terms between the SWITCHES heading and FILES count; the subsection More does not end the
// section. The comma in field,from has no blank after it and so does not split the term, while
// those in "/?, /h, /help" do and give three entries.
TEST(PageFacts, SwitchListFromTheTerms) {
  Page page = Parse(std::string(kTitle) +
                    "## DESCRIPTION\n"
                    ": /notaswitch\n"
                    "  Outside SWITCHES: not listed.\n"
                    "## SWITCHES\n"
                    "Text.\n"
                    ": /chg=*field*,*from*,*to* {repeat}\n"
                    ": /noval[=*from*,*to*] {repeat}\n"
                    ": /User=*code* {required}\n"
                    "### More\n"
                    ": /?, /h, /help\n"
                    ": `/stat`\n"
                    "## FILES\n"
                    ": /etc/x\n");
  std::vector<std::string> list;
  std::string error;
  ASSERT_TRUE(SwitchList(page, &list, &error)) << error;
  // Sorted by byte value, not in page order: ? comes before the letters, and H before HELP because
  // the blank after H sorts below E.
  EXPECT_EQ(list, (std::vector<std::string>{"? none", "CHG value repeat", "H none", "HELP none",
                                            "NOVAL optional repeat", "STAT none",
                                            "USER value required"}));
  Page bad = Parse(std::string(kTitle) + "## SWITCHES\n: /a, b\n");
  EXPECT_FALSE(SwitchList(bad, &list, &error));
  EXPECT_EQ(error, "t.1.md:4: \"b\" in the term \"/a, b\" is not a switch "
                   "(/name, /name=VALUE or /name[=VALUE])");
}

TEST(PageFacts, CommandsAndExamples) {
  Page page = Parse(std::string(kTitle) +
                    "## COMMANDS\n"
                    ": create *DIR* [--code *CODE*]\n"
                    "  Makes one.\n"
                    ": `tables`\n"
                    "## EXAMPLES\n"
                    "    $ one a\n"
                    "    not run\n"
                    "    $ two \\\n"
                    "        b \\\n"
                    "        c\n"
                    "    $ three\n"
                    ": In a definition\n"
                    "      $ four\n");
  EXPECT_EQ(CommandList(page), (std::vector<std::string>{"create DIR [--code CODE]", "tables"}));
  // Only the four blanks of the verbatim indent are removed from continuation lines, so "two " + "
  // b " + "    c" has five blanks at each join. The last command is found inside a definition
  // because the search goes into children.
  EXPECT_EQ(ExampleCommands(page),
            (std::vector<std::string>{"one a", "two     b     c", "three", "four"}));
}

}  // namespace
