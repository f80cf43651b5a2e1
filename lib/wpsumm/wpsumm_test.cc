// The document-summary reader on files written by our fixture writer from
// the published layouts: good files field by field, and damaged ones (every
// truncation of a good file, bad prefixes, unknown versions, offsets and
// counts that point outside the file or back into the index), each with its
// result and its messages in order.
#include "lib/wpsumm/wpsumm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/wpsumm/fixture/wp_fixture.h"
#include "lib/wpsumm/wp_layout.h"

namespace {

using namespace wpfixture;
namespace wl = wplayout;

constexpr const char kUnable[] = "   Unable to read summary for file ";

// rc starts at -1, which is neither of the reader's results (0 and 200), so an Outcome that was
// never filled in cannot pass for either.
struct Outcome {
  int rc = -1;
  WPSumm summary{};
  std::string messages;
};

class WPSummTest : public ::testing::Test {
 protected:
  // Writes bytes as a document file, reads its summary, collects the
  // messages written to the error stream.
  Outcome Read(const std::string& bytes, const std::string& name = "doc.wpd") {
    std::string path = dir_ / name;
    EXPECT_TRUE(WriteFile(path, bytes));
    return ReadPath(path);
  }
  // Reads whatever stands at path without writing it first, so tests can also pass a missing file
  // or a directory.
  Outcome ReadPath(const std::string& path) {
    Outcome out;
    // The capture file shares the scratch directory with the documents, so a document must not be
    // named messages.txt.
    qltest::CapturedStream err(dir_ / "messages.txt");
    std::memset(&out.summary, 'x', sizeof out.summary);  // must be cleared
    out.rc = ReadWPSumm(path.c_str(), &out.summary, err);
    out.messages = err.Text();
    return out;
  }
  std::string Path(const std::string& name = "doc.wpd") { return dir_ / name; }
  // Builds the whole expected output of a failed read: the reason lines, then the closing line
  // with the path. The reasons must bring their own line feeds; an empty string stands for a
  // failure that logs the closing line alone.
  std::string Failed(const std::string& reasons, const std::string& name = "doc.wpd") {
    return reasons + kUnable + Path(name) + ".\n";
  }

  qltest::ScratchDir dir_;
};

// Compares eight of the nine fields. Abstract1 is derived from Abstract and has no counterpart in
// Values, so tests that care about it check it themselves.
void ExpectValues(const WPSumm& s, const Values& v) {
  EXPECT_STREQ(s.Name, v.name.c_str());
  EXPECT_STREQ(s.Type, v.type.c_str());
  EXPECT_STREQ(s.Subject, v.subject.c_str());
  EXPECT_STREQ(s.Auth, v.author.c_str());
  EXPECT_STREQ(s.Typist, v.typist.c_str());
  EXPECT_STREQ(s.Abstract, v.abstract.c_str());
  EXPECT_STREQ(s.Account, v.account.c_str());
  EXPECT_STREQ(s.Keywords, v.keywords.c_str());
}

// ---- Good files ----------------------------------------------------------

TEST_F(WPSummTest, EveryFieldOfBothLayouts) {
  Values v = SampleValues();
  // The line feed makes Abstract and Abstract1 differ, so a reader that copied the whole abstract
  // into both would be caught.
  v.abstract = "First line\nsecond line";
  for (const Image& img : {Write51({.values = v}), Write60({.values = v})}) {
    Outcome o = Read(img.bytes);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.messages, "");
    ExpectValues(o.summary, v);
    EXPECT_STREQ(o.summary.Abstract1, "First line");
  }
}

TEST_F(WPSummTest, A51SummaryInALaterIndexBlockIsFoundThroughTheNextOffsets) {
  // A block holds four records, so these counts sit on the edges: after 3 others the summary is
  // the last record of block one, after 4 the first of block two, after 7 the last of block two,
  // and after 11 the last of block three.
  for (int before : {3, 4, 7, 11}) {
    Image img = Write51({.values = SampleValues(), .packetsBefore = before});
    // Checks the fixture before the reader: 11 / 4 + 1 = 3 blocks. If the writer packed records
    // differently, the reads below could pass without following a next offset.
    ASSERT_EQ(img.blocks.size(), static_cast<std::size_t>(before / 4 + 1)) << before;
    Outcome o = Read(img.bytes);
    EXPECT_EQ(o.rc, 0) << before << o.messages;
    ExpectValues(o.summary, SampleValues());
  }
}

TEST_F(WPSummTest, A51NameIsCutTo68AndTheTypeStillStarts68BytesAfterIt) {
  Values v = SampleValues();
  // 80 characters are 12 more than the name's width of 68. Those 12 are what must turn up at the
  // front of the type.
  std::string longName(80, 'N');
  longName.replace(0, 4, "Long");
  v.name = longName;
  Outcome o = Read(Write51({.values = v}).bytes);
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(std::string(o.summary.Name), longName.substr(0, 68));
  // The type begins where the name's 69th character stood: the rest of the
  // name runs on into the padded type.
  EXPECT_EQ(std::string(o.summary.Type), longName.substr(68) + v.type);
  // Subject is found from the name's terminator and not from the fixed width, so the overlong name
  // does not shift it.
  EXPECT_STREQ(o.summary.Subject, v.subject.c_str());
}

TEST_F(WPSummTest, Trailing51BlanksGoAnd60BlanksStay) {
  Values v = SampleValues();
  v.name = "Name  ";
  v.subject = "Subject   ";
  v.keywords = "   ";
  // Blanks stand both before the line feed and at the very end. The 5.1 reader drops only those at
  // the end of the value, so Abstract1, cut at the line feed, still ends in two blanks.
  v.abstract = "Abstract  \nmore  ";
  Outcome o51 = Read(Write51({.values = v}).bytes);
  EXPECT_EQ(o51.rc, 0);
  EXPECT_STREQ(o51.summary.Name, "Name");
  EXPECT_STREQ(o51.summary.Subject, "Subject");
  EXPECT_STREQ(o51.summary.Keywords, "");
  EXPECT_STREQ(o51.summary.Abstract, "Abstract  \nmore");
  EXPECT_STREQ(o51.summary.Abstract1, "Abstract  ");
  Outcome o60 = Read(Write60({.values = v}).bytes);
  EXPECT_EQ(o60.rc, 0);
  ExpectValues(o60.summary, v);
  EXPECT_STREQ(o60.summary.Abstract1, "Abstract  ");
}

TEST_F(WPSummTest, ValuesLongerThanTheirFieldsAreCutToFit) {
  Values v = SampleValues();
  // Each length is beyond its field's capacity, terminator included: 300 and 400 against 256, and
  // 1500 against 1024. One byte goes to the terminator, hence the 255 and 1023 expected below.
  v.subject = std::string(300, 's');
  v.abstract = std::string(1500, 'a');
  v.keywords = std::string(400, 'k');
  // The 5.1 packet is now far longer than the 1513 bytes a fixed buffer
  // would hold; every value after the long ones is still read.
  Image i51 = Write51({.values = v});
  // Guards the premise of the test: should the fixture or the sample values shrink, this fails
  // instead of letting the long-packet case go untested.
  ASSERT_GT(i51.packetLength, 1513u);
  for (const Image& img : {i51, Write60({.values = v})}) {
    Outcome o = Read(img.bytes);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(std::string(o.summary.Subject), std::string(255, 's'));
    EXPECT_EQ(std::string(o.summary.Abstract), std::string(1023, 'a'));
    // The abstract has no line feed, so Abstract1 is limited by its own size alone.
    EXPECT_EQ(std::string(o.summary.Abstract1), std::string(255, 'a'));
    EXPECT_STREQ(o.summary.Account, v.account.c_str());
    EXPECT_EQ(std::string(o.summary.Keywords), std::string(255, 'k'));
  }
}

TEST_F(WPSummTest, A60SummaryWithoutSomeTagsLeavesThoseFieldsEmpty) {
  // Tag 99 is not one of the summary's tags. It stands between two known ones, so Author is found
  // only if the reader steps over the unknown block by exactly its length.
  std::vector<Block> blocks = {{wl::k60TagSubject, "Subject", "only the subject"},
                               {99, "Unknown", "skipped"},
                               {wl::k60TagAuthor, "Author", "ME"}};
  Outcome o = Read(Write60({.blocks = blocks}).bytes);
  EXPECT_EQ(o.rc, 0);
  EXPECT_STREQ(o.summary.Name, "");
  EXPECT_STREQ(o.summary.Subject, "only the subject");
  EXPECT_STREQ(o.summary.Auth, "ME");
  EXPECT_STREQ(o.summary.Keywords, "");
}

TEST_F(WPSummTest, A60FileIsReadWhereverItsIndexAreaIs) {
  // An index-area offset below 16 means 16; a larger one is followed.
  for (uint16_t area : {0, 5, 16, 40}) {
    Outcome o = Read(Write60({.values = SampleValues(), .indexArea = area}).bytes);
    EXPECT_EQ(o.rc, 0) << area << o.messages;
    ExpectValues(o.summary, SampleValues());
  }
}

TEST_F(WPSummTest, ZeroPaddingAfterThe60BlocksEndsThePacket) {
  // Ten zero bytes are more than one 6-byte block header, so the reader meets a complete header
  // with length 0. It must take that as the end and not as a block shorter than its header.
  Outcome o = Read(Write60({.values = SampleValues(), .trailingPadding = 10}).bytes);
  EXPECT_EQ(o.rc, 0) << o.messages;
  ExpectValues(o.summary, SampleValues());
}

TEST_F(WPSummTest, AnEmpty51PacketGivesAnEmptySummary) {
  Outcome o = Read(Write51({.rawPacket = true, .packet = ""}).bytes);
  EXPECT_EQ(o.rc, 0);
  ExpectValues(o.summary, Values{});
  // A packet that ends inside the name leaves the rest empty, and a type
  // that would start beyond the packet is empty too.
  o = Read(Write51({.rawPacket = true, .packet = std::string("date\0Nam", 8)}).bytes);
  EXPECT_EQ(o.rc, 0);
  // The packet was built with an explicit length of 8 because it contains a zero byte; without it
  // the string would end at "date". The name starts at 5 and has no terminator, so the packet's
  // end closes it.
  EXPECT_STREQ(o.summary.Name, "Nam");
  // The type would start at 5 + 68 = 73, far beyond the 8 bytes of the packet.
  EXPECT_STREQ(o.summary.Type, "");
}

// ---- Refused and damaged files -------------------------------------------

struct PrefixCase {
  const char* what;
  int at;          // byte to change (-1: file cut to `value` bytes)
  // The new byte, or the length to keep when `at` is -1.
  int value;
  // Expected lines before the closing one; empty for an unsupported version, which gets no reason
  // of its own.
  const char* reasons;
};

TEST_F(WPSummTest, PrefixesAndVersionsThatAreRefused) {
  // Each case changes one thing in a good 5.1 file, so the message can be put down to that byte.
  // The offsets are those of the prefix fields: 3 is the last letter of "WPC", 8 the product type,
  // 9 the file type, 10 and 11 the major and minor version.
  const PrefixCase cases[] = {
      {"empty file", -1, 0, "Can't read file header.  File not a WP document.\n"},
      {"15 bytes", -1, 15, "Can't read file header.  File not a WP document.\n"},
      {"first byte", 0, 0xFE, "File not a WP file.\n"},
      {"letters", 3, 'D', "File not a WP file.\n"},
      {"product type", 8, 2, "File not a WP document.\n"},
      {"file type", 9, 11, "File not a WP document.\n"},
      {"version 5.0", 11, 0, ""},
      {"version 5.2", 11, 2, ""},
      {"major 1", 10, 1, ""},
      {"major 3", 10, 3, ""},
  };
  for (const PrefixCase& c : cases) {
    // Written anew for each case, so that changes do not add up.
    std::string bytes = Write51({.values = SampleValues()}).bytes;
    if (c.at < 0)
      bytes.resize(c.value);
    else
      bytes[c.at] = static_cast<char>(c.value);
    Outcome o = Read(bytes);
    EXPECT_EQ(o.rc, 200) << c.what;
    EXPECT_EQ(o.messages, Failed(c.reasons)) << c.what;
  }
  // 6.0 with minor version 1.
  std::string bytes = Write60({.values = SampleValues()}).bytes;
  // Major 2 is known, but only together with minor 0, so this must fail like any other unsupported
  // version.
  bytes[11] = 1;
  Outcome o = Read(bytes);
  EXPECT_EQ(o.rc, 200);
  EXPECT_EQ(o.messages, Failed(""));
}

TEST_F(WPSummTest, AFileThatDoesNotOpenIsReportedAndTheRunGoesOn) {
  Outcome o = ReadPath(Path("missing.wpd"));
  EXPECT_EQ(o.rc, 200);
  EXPECT_EQ(o.messages, "Cannot open the WP document file: " + Path("missing.wpd") + "\n" +
                            kUnable + Path("missing.wpd") + ".\n");
  // A directory opens but cannot be read.
  o = ReadPath(dir_.path());
  EXPECT_EQ(o.rc, 200);
  // Failed() is not used here because it appends a file name to the directory, while the message
  // names the directory itself.
  EXPECT_EQ(o.messages, std::string("Can't read file header.  File not a WP document.\n") +
                            kUnable + dir_.path() + ".\n");
}

// Overwrites two bytes in place, low byte first, as the file format stores them. The string must
// already reach past at + 1; nothing is appended.
void PutU16(std::string& s, uint32_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& s, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Expected when the index was walked to its end and held no summary. kReading is for a walk that
// broke off, which logs the read error first and then this same line.
const char kNoSummary[] = "Document has no summary!\n";
const char kReading[] = "Error Reading document.\nDocument has no summary!\n";

TEST_F(WPSummTest, Damaged51Indexes) {
  struct Case {
    const char* what;
    int before;  // other packets before the summary
    // Edits a copy of the good file, using the offsets the writer recorded in Image. Null leaves
    // the bytes alone. It is a plain function pointer, so the lambdas cannot capture anything.
    void (*damage)(std::string&, const Image&);
    const char* reasons;
  };
  // Offsets are from a block's start: 2 is its item count, 6 its next offset, and 10 the type of
  // its first record. The count includes the header, so 1 already means no records. From a
  // record's start, 2 is the packet length and 6 its offset. The cases that damage a next offset
  // use 5 or 9 packets, so that the summary lies in a later block and the broken link must be
  // followed.
  const Case cases[] = {
      {"no summary record", 2, nullptr, kNoSummary},
      {"a type-0 record before the summary", 2,
       [](std::string& b, const Image& i) { PutU16(b, i.blocks[0] + 10, 0); }, kNoSummary},
      {"block count 0", 1,
       [](std::string& b, const Image& i) { PutU16(b, i.blocks[0] + 2, 0); }, kNoSummary},
      {"block count 1", 1,
       [](std::string& b, const Image& i) { PutU16(b, i.blocks[0] + 2, 1); }, kNoSummary},
      {"next block points to itself", 5,
       [](std::string& b, const Image& i) { PutU32(b, i.blocks[0] + 6, i.blocks[0]); }, kReading},
      {"second block points back to the first", 9,
       [](std::string& b, const Image& i) { PutU32(b, i.blocks[1] + 6, i.blocks[0]); }, kReading},
      {"next block beyond the end", 5,
       [](std::string& b, const Image& i) { PutU32(b, i.blocks[0] + 6, 0xFFFFFFF0u); }, kReading},
      {"next block in the last bytes", 5,
       [](std::string& b, const Image& i) {
         // Only 4 bytes remain there, too few for the 10-byte block header, though the offset
         // itself is inside the file.
         PutU32(b, i.blocks[0] + 6, static_cast<uint32_t>(b.size() - 4));
       },
       kReading},
      {"count runs past the end of the file", 1,
       [](std::string& b, const Image&) {
         // The prefix, a block of 65535 items, three records and a part.
         b.resize(16 + 10 + 3 * 10 + 5);
         // 18 is the count field of the first block, which starts at 16.
         PutU16(b, 18, 0xFFFF);
         // Gives the records at 26, 36, 46 and 56 type 7, which neither ends the index (0) nor is
         // a summary (1). The walk therefore gets as far as the last one, of which only 5 of 10
         // bytes exist in the 61-byte file.
         for (uint32_t r = 26; r + 2 <= b.size(); r += 10) PutU16(b, r, 7);
       },
       kReading},
      {"packet beyond the end", 1,
       [](std::string& b, const Image& i) { PutU32(b, i.summaryRecord + 6, 0x7FFFFFF0u); },
       "Can't read summary from file.\n"},
      {"packet longer than the file", 1,
       [](std::string& b, const Image& i) { PutU32(b, i.summaryRecord + 2, 0xFFFFFFFFu); },
       "Can't read summary from file.\n"},
  };
  for (const Case& c : cases) {
    // The summary is left out by comparing the case's label, so renaming "no summary record" here
    // or in the table alone would change what is tested.
    Image img = Write51({.values = SampleValues(), .packetsBefore = c.before,
                         .withSummary = std::strcmp(c.what, "no summary record") != 0});
    std::string bytes = img.bytes;
    if (c.damage) c.damage(bytes, img);
    Outcome o = Read(bytes);
    EXPECT_EQ(o.rc, 200) << c.what;
    EXPECT_EQ(o.messages, Failed(c.reasons)) << c.what;
  }
}

TEST_F(WPSummTest, Damaged60Indexes) {
  struct Case {
    const char* what;
    void (*damage)(std::string&, const Image&);
    const char* reasons;
  };
  // In the index header, 2 is the entry count, header included. In an entry, 1 is the type, 6 the
  // packet size and 10 the packet offset. A packet block begins with its length, which counts the
  // 6-byte header: 5 and 1 are therefore too short, while 0 ends the packet.
  const Case cases[] = {
      {"no summary entry", nullptr, kNoSummary},
      {"index area beyond the end",
       [](std::string& b, const Image&) { PutU16(b, 14, 0xFFF0); }, "Can't read file index 1.\n"},
      {"entry count 0", [](std::string& b, const Image& i) { PutU16(b, i.blocks[0] + 2, 0); },
       kNoSummary},
      {"entry count 1", [](std::string& b, const Image& i) { PutU16(b, i.blocks[0] + 2, 1); },
       kNoSummary},
      {"entry count runs past the end",
       [](std::string& b, const Image& i) {
         PutU16(b, i.blocks[0] + 2, 0xFFFF);
         // Turns the summary entry into another type. Otherwise the reader could find the summary
         // before the false count led it past the end.
         b[i.summaryRecord + 1] = 0x33;
       },
       "Can't read file index 1.\n"},
      {"packet beyond the end",
       [](std::string& b, const Image& i) { PutU32(b, i.summaryRecord + 10, 0xFFFFFF00u); },
       "Can't read summary block.\n"},
      {"block length 0 first", [](std::string& b, const Image& i) { PutU16(b, i.packet, 0); },
       ""},
      {"block shorter than its header",
       [](std::string& b, const Image& i) { PutU16(b, i.packet, 5); }, "Can't read summary block.\n"},
      {"block length 1", [](std::string& b, const Image& i) { PutU16(b, i.packet, 1); },
       "Can't read summary block.\n"},
      {"block longer than the file",
       [](std::string& b, const Image& i) { PutU16(b, i.packetBlocks[3], 0xFFFF); },
       "Can't read summary data block.\n"},
      {"packet size beyond its blocks",
       [](std::string& b, const Image& i) { PutU32(b, i.summaryRecord + 6, 0x7FFFFFFFu); },
       "Can't read summary block.\n"},
  };
  for (const Case& c : cases) {
    bool none = std::strcmp(c.what, "no summary entry") == 0;
    Image img = Write60({.values = SampleValues(), .withSummary = !none});
    std::string bytes = img.bytes;
    if (c.damage) c.damage(bytes, img);
    Outcome o = Read(bytes);
    // Empty reasons mean success in this table, as for a leading block of length 0. In PrefixCase
    // they mean a failure with the closing line only.
    bool good = c.reasons[0] == '\0';
    EXPECT_EQ(o.rc, good ? 0 : 200) << c.what;
    EXPECT_EQ(o.messages, good ? "" : Failed(c.reasons)) << c.what;
  }
}

TEST_F(WPSummTest, FieldsReadBeforeADamaged60BlockKeepTheirValues) {
  Image img = Write60({.values = SampleValues()});
  std::string bytes = img.bytes;
  // A length of 2 is below the 6 bytes of the header, so reading stops here, after abstract,
  // account and author.
  PutU16(bytes, img.packetBlocks[3], 2);  // the name's block (tag order: 1 2 5 17 ...)
  Outcome o = Read(bytes);
  EXPECT_EQ(o.rc, 200);
  EXPECT_STREQ(o.summary.Abstract, SampleValues().abstract.c_str());
  // Abstract1 must be filled although the read fails later. It equals the whole abstract because
  // the sample has no line feed and fits.
  EXPECT_STREQ(o.summary.Abstract1, SampleValues().abstract.c_str());
  EXPECT_STREQ(o.summary.Account, SampleValues().account.c_str());
  EXPECT_STREQ(o.summary.Auth, SampleValues().author.c_str());
  EXPECT_STREQ(o.summary.Name, "");
}

// Every cut of a good file: the message names the structure the cut fell
// into, and a cut after the summary packet loses nothing.
TEST_F(WPSummTest, EveryTruncationOfA51File) {
  // Five packets before the summary put it in the second block (5 / 4 + 1 = 2), so the cuts also
  // fall in the first block and in the step to the next.
  Image img = Write51({.values = SampleValues(), .packetsBefore = 5});
  // A record counts as found only when all of its 10 bytes are there, so a cut inside it is still
  // an index error.
  const uint32_t recordEnd = img.summaryRecord + wl::k51RecordSize;
  // The bound is inclusive: the last round reads the uncut file.
  for (uint32_t cut = 0; cut <= img.bytes.size(); ++cut) {
    Outcome o = Read(img.bytes.substr(0, cut));
    std::string reasons;
    if (cut < 16)
      reasons = "Can't read file header.  File not a WP document.\n";
    else if (cut < recordEnd)
      reasons = kReading;
    else if (cut < img.packet + img.packetLength)
      reasons = "Can't read summary from file.\n";
    if (reasons.empty()) {
      EXPECT_EQ(o.rc, 0) << cut;
      EXPECT_EQ(o.messages, "") << cut;
      ExpectValues(o.summary, SampleValues());
    } else {
      EXPECT_EQ(o.rc, 200) << cut;
      EXPECT_EQ(o.messages, Failed(reasons)) << cut;
      // A cut 5.1 packet yields no fields at all, not even those whose bytes are still there.
      ExpectValues(o.summary, Values{});
    }
  }
}

TEST_F(WPSummTest, EveryTruncationOfA60File) {
  Image img = Write60({.values = SampleValues(), .packetsBefore = 2});
  // One past the summary's entry; any shorter cut leaves the index incomplete up to that entry.
  const uint32_t entryEnd = img.summaryRecord + wl::k60EntrySize;
  for (uint32_t cut = 0; cut <= img.bytes.size(); ++cut) {
    Outcome o = Read(img.bytes.substr(0, cut));
    std::string reasons;
    if (cut < 16) {
      reasons = "Can't read file header.  File not a WP document.\n";
    } else if (cut < entryEnd) {
      reasons = "Can't read file index 1.\n";
    } else {
      // Before or inside a block header, or inside its data.
      const uint32_t end = img.packet + img.packetLength;
      // Stops at the first block the cut damages. With blocks at 200 and 240, cuts up to 205 lack
      // the first header, 206 to 239 lack some of its data, and 240 already belongs to the next
      // header.
      for (std::size_t b = 0; b < img.packetBlocks.size() && reasons.empty(); ++b) {
        // The last block has no successor, so the packet's end bounds its data.
        uint32_t next = b + 1 < img.packetBlocks.size() ? img.packetBlocks[b + 1] : end;
        if (cut < img.packetBlocks[b] + wl::k60BlockHeaderSize)
          reasons = "Can't read summary block.\n";
        else if (cut < next)
          reasons = "Can't read summary data block.\n";
      }
    }
    EXPECT_EQ(o.rc, reasons.empty() ? 0 : 200) << cut;
    EXPECT_EQ(o.messages, reasons.empty() ? "" : Failed(reasons)) << cut;
    // Values are compared only on success: after a failure, the fields from blocks before the cut
    // remain filled, so neither the sample nor an empty set would match at every cut.
    if (reasons.empty()) ExpectValues(o.summary, SampleValues());
  }
}

}  // namespace
