// Document Specification Lists over a real dataset: every item kind, range
// batches, stops, the status filter.
#include "lib/doclist/doclist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace lp = layout::profile;
using qltest::CapturedStream;
using qltest::ScratchDir;

struct ClassifyCase {
  const char* item;
  DocListItemKind kind;
};

TEST(ClassifyDocListItem, FirstRuleThatFits) {
  // Pairs that look alike pin the order of the rules: "(12)" is a search although it holds a
  // number, "Cdlist.txt" is a compound although it reads like a file name, and "/tmp/1-2" is a
  // file although it has a dash. "1-2-3" still counts as a range here; ExpandRange is what refuses
  // it.
  const ClassifyCase cases[] = {
      {"(smith", DocListItemKind::Search},       {"(12)", DocListItemKind::Search},
      {"WL", DocListItemKind::WorkList},         {"wl", DocListItemKind::WorkList},
      {"WLX", DocListItemKind::File},            {"CD12", DocListItemKind::Compound},
      {"cd", DocListItemKind::Compound},         {"Cdlist.txt", DocListItemKind::Compound},
      {"12a", DocListItemKind::File},            {"list.txt", DocListItemKind::File},
      {"/tmp/1-2", DocListItemKind::File},       {"12-30", DocListItemKind::Range},
      {"-50", DocListItemKind::Range},           {"100-", DocListItemKind::Range},
      {"1-2-3", DocListItemKind::Range},         {"0012", DocListItemKind::Number},
      {"12", DocListItemKind::Number},
  };
  for (const ClassifyCase& c : cases) {
    EXPECT_EQ(ClassifyDocListItem(c.item), c.kind) << c.item;
  }
}

// What a routine saw, and when it asks to stop.
struct Calls {
  std::vector<DocNumber> docs;
  // 0 means no stop, so document 0 cannot be chosen as the one to stop at.
  DocNumber stopAt = 0;  // return 1 for this document
  bool stopAlways = false;
  // Runs while the walk is still going, so it can change the dataset under it; its result is
  // ignored.
  int (*extra)(DocNumber) = nullptr;
};

// The document is recorded before the stop is decided, so the one that stops the walk is the last
// entry of docs.
int Collect(DocNumber doc, void* context) {
  auto* calls = static_cast<Calls*>(context);
  calls->docs.push_back(doc);
  if (calls->extra != nullptr) calls->extra(doc);
  return (calls->stopAlways || (calls->stopAt != 0 && doc == calls->stopAt)) ? 1 : 0;
}

// Both ends are included, and the parity follows from, so Evens(100, 200) gives 51 numbers.
std::vector<DocNumber> Evens(DocNumber from, DocNumber to) {
  std::vector<DocNumber> v;
  for (DocNumber d = from; d <= to; d += 2) v.push_back(d);
  return v;
}

// A compound of 0 makes the document stand alone for CD items. Empty status and in-use texts match
// none of the filter's letters, so such a profile passes whatever the flags are.
void AddProfile(DocNumber doc, const char* name = "", DocNumber compound = 0,
                const char* status = "", const char* inUse = "") {
  ProfileRecord p{};
  SetProfileDocNumber(p, doc);
  layout::PutText(p.bytes, lp::kName, name);
  layout::PutU32(p.bytes, lp::kCompoundNumber, compound);
  layout::PutText(p.bytes, lp::kStatus, status);
  layout::PutText(p.bytes, lp::kInUse, inUse);
  qltest::Insert(kTabProfile, p.bytes);
}

// The dataset: 250 profiles 2, 4, ... 500; compound 900 = 1001, 1002, 1004
// and 1003 on its own; 3001-3003 to search for; 5001-5006 with every
// status and in-use letter; user JONES with a work list.
class DocListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char control[layout::control::kSize];
    qltest::MakeControl(control, {});
    ds_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
    for (DocNumber d = 2; d <= 500; d += 2) AddProfile(d, "numbered");
    AddProfile(1001, "part one", 900);
    AddProfile(1002, "part two", 900);
    AddProfile(1003, "alone");
    AddProfile(1004, "part four", 900);
    AddProfile(3001, "smith and jones");
    AddProfile(3002, "smith alone");
    AddProfile(3003, "jones meets smith");
    // Text is indexed for these three alone, after their profiles exist, so a search for "smith"
    // cannot hit the others.
    for (DocNumber d = 3001; d <= 3003; ++d) ASSERT_EQ(EngIndexText(1, d), 0);
    AddProfile(5001, "internal", 0, "I", "N");
    AddProfile(5002, "archived", 0, "A", "N");
    AddProfile(5003, "external", 0, "E", "N");
    AddProfile(5004, "in use", 0, "I", "Y");
    AddProfile(5005, "checked out", 0, "I", "C");
    AddProfile(5006, "no letters");
    // The work list mixes usable entries with an empty one (0) and one without a profile (9999);
    // ExpandWorkList passes over both and keeps the order 500, 4, 2.
    qltest::AddUser("JONES", {500, 0, 9999, 4, 2});
  }

  // Adds the null that ends the list. Only the pointers are held, so a string behind an item must
  // live until the call returns.
  int Expand(std::vector<const char*> items, Calls& calls, const char* user = "JONES") {
    items.push_back(nullptr);
    return ExpandDocumentList(items.data(), Collect, &calls, user, err_);
  }

  // The order of these members matters: the directory is built first, because the dataset and the
  // error stream live in it, and is destroyed last.
  ScratchDir dir_;
  std::unique_ptr<qltest::OpenTestDataset> ds_;
  CapturedStream err_{dir_ / "err"};
};

TEST_F(DocListTest, NumbersAreHandedOverWithoutALookup) {
  Calls calls;
  // 7 and 99999 have no profile and are handed over all the same; a plain number goes straight
  // from ReadDocNumber to the routine.
  EXPECT_EQ(Expand({"0012", "7", "99999"}, calls), 0);
  EXPECT_EQ(calls.docs, (std::vector<DocNumber>{12, 7, 99999}));
  Calls none;
  EXPECT_EQ(Expand({}, none), NoDocuments);
  // An empty item ends the list just as the null does, so nothing is handed over and the result is
  // NoDocuments, not 0.
  EXPECT_EQ(Expand({""}, none), NoDocuments);
  EXPECT_TRUE(none.docs.empty());
}

TEST_F(DocListTest, RangesOpenAndClosed) {
  Calls closed;
  EXPECT_EQ(Expand({"100-200"}, closed), 0);
  EXPECT_EQ(closed.docs, Evens(100, 200));
  Calls open;
  // With nothing after the dash the upper limit becomes 4294967295, so the walk runs through every
  // profile from 490 on.
  EXPECT_EQ(Expand({"490-"}, open), 0);
  std::vector<DocNumber> expected = Evens(490, 500);
  for (DocNumber d : {1001, 1002, 1003, 1004, 3001, 3002, 3003, 5001, 5002, 5003, 5004, 5005, 5006})
    expected.push_back(d);
  EXPECT_EQ(open.docs, expected);
  Calls fromStart;
  // No digits before the dash give a first number of 0. No profile has that key, so the walk
  // starts at the next greater one, 2.
  EXPECT_EQ(Expand({"-10"}, fromStart), 0);
  EXPECT_EQ(fromStart.docs, Evens(2, 10));
  Calls gaps;
  // A range without profiles is no error: the first key after 501 is 1001, beyond 999, so the
  // batch stays empty and nothing is reported.
  EXPECT_EQ(Expand({"501-999", "1003-1003"}, gaps), 0);
  EXPECT_EQ(gaps.docs, (std::vector<DocNumber>{1003}));
  EXPECT_EQ(err_.Take(), "");
}

TEST_F(DocListTest, InvalidRangeIsReportedAndTheWalkGoesOn) {
  Calls calls;
  EXPECT_EQ(Expand({"200-100", "4"}, calls), 0);
  EXPECT_EQ(calls.docs, (std::vector<DocNumber>{4}));
  EXPECT_EQ(err_.Take(), "Invalid Range. 200-100\n");
}

// Items that, read loosely, would select every document (1--5, -0) or
// another one (4294967296 as 4294967295) select nothing and are reported.
TEST_F(DocListTest, ItemsThatNameNoDocumentAreReported) {
  // Each row fails another part of the check in ExpandRange. In "1--5" the upper number stops at
  // once on the second dash, in "1-2-3" after the 2; "-0" and "10-000" are well formed but have a
  // written upper limit of 0; the ten-digit ones do not fit in 32 bits. The last three rows are
  // refused as numbers, not as ranges.
  struct Case {
    const char* item;
    const char* message;
  } cases[] = {
      {"1--5", "Invalid Range. 1--5\n"},
      {"-0", "Invalid Range. -0\n"},
      {"10-000", "Invalid Range. 10-000\n"},
      {"1-2-3", "Invalid Range. 1-2-3\n"},
      {"--", "Invalid Range. --\n"},
      {"4294967296-", "Invalid Range. 4294967296-\n"},
      {"2-4294967296", "Invalid Range. 2-4294967296\n"},
      {"4294967296", "Invalid Document Number. 4294967296\n"},
      {"99999999999999999999", "Invalid Document Number. 99999999999999999999\n"},
      {"CD4294967298", "Invalid Document Number. CD4294967298\n"},
  };
  for (const Case& c : cases) {
    Calls calls;
    // The 4 behind the item shows that the walk goes on, and as the sole document handed over it
    // shows that the bad item selected nothing.
    EXPECT_EQ(Expand({c.item, "4"}, calls), 0) << c.item;
    EXPECT_EQ(calls.docs, (std::vector<DocNumber>{4})) << c.item;
    EXPECT_EQ(err_.Take(), c.message);
  }
  // The largest number is still one.
  Calls largest;
  // The range is valid and reaches the top of 32 bits, but no profile lies in it, so the one
  // document comes from the plain number.
  EXPECT_EQ(Expand({"4294967295", "4294967290-4294967295"}, largest), 0);
  EXPECT_EQ(largest.docs, (std::vector<DocNumber>{4294967295u}));
  EXPECT_EQ(err_.Take(), "");
}

// While the first batch runs, profiles are added inside it (3), just before
// the start of the next batch (201) and inside the next (203); the same
// again while the second batch runs (397, 399, 401). Only those that lie
// beyond the batch being handed out are seen: the numbers of a batch are
// all collected before the routine runs, 100 at a time.
int InsertAhead(DocNumber doc) {
  // The record after a batch is read along with it and fixes where the next batch starts. Batch 1
  // is 2 to 200 and has already found 202, so 201 is missed although it lies beyond the batch,
  // while 203 is seen. Batch 2 ends at 398 with 400 found, so 397 and 399 are missed and 401 is
  // seen.
  if (doc == 2) {
    for (DocNumber d : {3, 201, 203}) AddProfile(d);
  } else if (doc == 202) {
    for (DocNumber d : {397, 399, 401}) AddProfile(d);
  }
  return 0;
}

TEST_F(DocListTest, RangeOf250DocumentsRunsInThreeBatches) {
  Calls calls;
  calls.extra = InsertAhead;
  EXPECT_EQ(Expand({"1-500"}, calls), 0);
  std::vector<DocNumber> expected = Evens(2, 200);  // batch 1: 100
  std::vector<DocNumber> second = {202, 203};       // batch 2: 100
  for (DocNumber d : Evens(204, 398)) second.push_back(d);
  ASSERT_EQ(second.size(), 100u);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.push_back(400);  // batch 3: 52
  expected.push_back(401);
  for (DocNumber d : Evens(402, 500)) expected.push_back(d);
  EXPECT_EQ(calls.docs, expected);
  // The 250 even numbers plus 203 and 401.
  EXPECT_EQ(calls.docs.size(), 252u);
}

TEST_F(DocListTest, ARangeStopsWithinABatchAndEndsTheWalk) {
  Calls first;
  first.stopAt = 150;
  // The stop leaves the rest of the batch unhandled, and since a result other than 0 ends the
  // whole list, item 7 is not reached.
  EXPECT_EQ(Expand({"1-500", "7"}, first), 1);
  EXPECT_EQ(first.docs, Evens(2, 150));
  Calls second;
  second.stopAt = 300;  // in the second batch
  EXPECT_EQ(Expand({"1-500"}, second), 1);
  EXPECT_EQ(second.docs, Evens(2, 300));
}

TEST_F(DocListTest, FilesOfDocumentNumbers) {
  std::string list = dir_ / "list.txt";
  // Line by line: 12 is the first number of its line; the empty line gives 0; 0099 gives 99; 77
  // lies too far right, leaving 1; after 254 spaces only the 6 of 65 is within the limit; the 3
  // behind 300 NULs is cut off, giving 0. The final 8 counts without a newline.
  qltest::WriteFile(list, "Doc 12 page 3\n\n  0099\n1" + std::string(300, ' ') + "77\n" +
                               std::string(254, ' ') + "65\n" + std::string(300, '\0') +
                               "3\n4294967296\n8");
  Calls calls;
  EXPECT_EQ(Expand({list.c_str()}, calls), 0);
  // An empty line is document 0; only the first 255 characters of a long
  // line count (also when it holds NUL bytes), the rest of it is not a line
  // of its own; a number beyond 32 bits is reported and its line passed over.
  EXPECT_EQ(calls.docs, (std::vector<DocNumber>{12, 0, 99, 1, 6, 0, 8}));
  EXPECT_EQ(err_.Take(), "Invalid Document Number. 4294967296\n");
  Calls stop;
  stop.stopAt = 99;
  EXPECT_EQ(Expand({list.c_str(), "5"}, stop), 1);
  EXPECT_EQ(stop.docs, (std::vector<DocNumber>{12, 0, 99}));
  Calls missing;
  EXPECT_EQ(Expand({"12a", "4"}, missing), 0);
  EXPECT_EQ(missing.docs, (std::vector<DocNumber>{4}));
  // Also covers the stopped walk before it: had that read on past 99, the message for 4294967296
  // would stand here too.
  EXPECT_EQ(err_.Take(), "Cannot open the Document List file: 12a\n");
}

TEST_F(DocListTest, SearchStringsJoinedOverSeveralItems) {
  Calls calls;
  // The parentheses balance only at the third item, so the text searched is "(smith and jones)".
  // ExpandSearch moves the caller's index past the items it used; otherwise "and" would be opened
  // as a file.
  EXPECT_EQ(Expand({"(smith", "and", "jones)", "4"}, calls), 0);
  std::vector<DocNumber> hits(calls.docs.begin(), calls.docs.end() - 1);
  // The order of the hits is left to the engine, so they are sorted before the comparison.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<DocNumber>{3001, 3003}));
  EXPECT_EQ(calls.docs.back(), 4u);
  EXPECT_EQ(err_.Take(), "");
}

TEST_F(DocListTest, RefusedSearchStringsStopTheWalk) {
  Calls open;
  // Document 4 must come first: if nothing had been handed over, the result would be NoDocuments
  // and hide the 200.
  EXPECT_EQ(Expand({"4", "(smith", "and"}, open), 200);
  EXPECT_EQ(err_.Take(), "ERROR: QuickSeek string missing close parentheses.  (smith and\n");
  std::string longText = "(" + std::string(157, 'a') + ")";  // 159 characters: accepted
  Calls fits;
  EXPECT_EQ(Expand({longText.c_str()}, fits), NoDocuments);  // no hits
  EXPECT_EQ(err_.Take(), "");
  // One character more makes 160, which the length check refuses; unlike an engine error, this
  // ends the walk before item 6.
  std::string tooLong = "(" + std::string(158, 'a') + ")";
  Calls refused;
  EXPECT_EQ(Expand({"4", tooLong.c_str(), "6"}, refused), 200);
  EXPECT_EQ(refused.docs, (std::vector<DocNumber>{4}));
  EXPECT_EQ(err_.Take(), "ERROR: Search string too long. " + tooLong + "\n");
  // An engine error skips the item only.
  Calls bad;
  EXPECT_EQ(Expand({"(and)", "6"}, bad), 0);
  EXPECT_EQ(bad.docs, (std::vector<DocNumber>{6}));
  std::string text = err_.Take();
  // Only the start of the message is compared, so the test does not depend on the engine's error
  // codes.
  EXPECT_EQ(text.rfind("Error searching for (and)\n  Error: (", 0), 0u) << text;
}

TEST_F(DocListTest, ARoutineStopsARangeButNotASearch) {
  Calls calls;
  calls.stopAlways = true;
  // ExpandSearch ignores what the routine returns and gives 0, so all three hits are handed over.
  // The range does heed it and stops at 2, and 12 is not reached.
  EXPECT_EQ(Expand({"(smith)", "2-10", "12"}, calls), 1);
  ASSERT_EQ(calls.docs.size(), 4u);  // three hits, then the first of the range
  EXPECT_EQ(calls.docs.back(), 2u);
}

TEST_F(DocListTest, WorkListOfTheUser) {
  Calls calls;
  calls.stopAlways = true;  // every entry is handed over all the same
  // The result is that of the last entry handed over, so the 1 returned for document 2 ends the
  // list before 7.
  EXPECT_EQ(Expand({"wl", "7"}, calls), 1);
  EXPECT_EQ(calls.docs, (std::vector<DocNumber>{500, 4, 2}));
  Calls unknown;
  EXPECT_EQ(Expand({"WL", "7"}, unknown, "NOBODY"), 0);
  EXPECT_EQ(unknown.docs, (std::vector<DocNumber>{7}));
  EXPECT_EQ(err_.Take(), "Error in finding user NOBODY\n  Error: (-1, -101) Record not found\n");
}

TEST_F(DocListTest, CompoundDocuments) {
  Calls calls;
  calls.stopAlways = true;
  // Any member names the whole compound: 1002 leads to compound number 900, whose members are then
  // collected by that key. 1003 is not among them.
  EXPECT_EQ(Expand({"CD1002"}, calls), 1);
  EXPECT_EQ(calls.docs, (std::vector<DocNumber>{1001, 1002, 1004}));
  Calls alone;
  // 1003 has no compound and is handed over alone; 5555 has no profile and is passed over without
  // a message.
  EXPECT_EQ(Expand({"cd1003", "CD5555", "4"}, alone), 0);
  EXPECT_EQ(alone.docs, (std::vector<DocNumber>{1003, 4}));
  EXPECT_EQ(err_.Take(), "");
}

// ProcessDocumentList: the profile routine and the filter.
struct Profiles {
  std::vector<DocNumber> docs;
  std::vector<std::string> names;
  int result = 0;
};

// The number comes from the record, not from the walk, so a profile paired with the wrong document
// by the read-ahead would show up in docs.
int TakeProfile(ProfileRecord* profile, void* context) {
  auto* seen = static_cast<Profiles*>(context);
  seen->docs.push_back(ProfileDocNumber(*profile));
  seen->names.push_back(ProfileText(*profile, lp::kName));
  return seen->result;
}

TEST_F(DocListTest, ProcessFiltersByStatusAndInUse) {
  const char* items[] = {"5001-5006", nullptr};
  Profiles fixloc;
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &fixloc, 0x0AD | LF_REPORT_REFUSED, "JONES",
                                err_),
            0);
  // 5006 passes because it has no letters to refuse; 5005 passes because this mask admits
  // checked-out documents.
  EXPECT_EQ(fixloc.docs, (std::vector<DocNumber>{5001, 5002, 5005, 5006}));
  EXPECT_EQ(fixloc.names[1], "archived");
  EXPECT_EQ(err_.Take(),
            " Document 5003 is External.  It can't be processed by this utility.\n"
            " Document 5004 is In Use.  It can't be processed by this utility.\n");

  Profiles change;
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &change, 0x0FD, "JONES", err_), 0);
  EXPECT_EQ(change.docs.size(), 6u);

  // Without LF_REPORT_REFUSED refusals are silent; the first reason wins.
  Profiles internalOnly;
  // Status is tested before in-use, so 5004 is refused as Internal although it is also in use.
  // 5002 and 5003 pass the status test and fail on their in-use letter.
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &internalOnly,
                                LF_ARCHIVED | LF_EXTERNAL | LF_REPORT_REFUSED, "JONES", err_),
            0);
  EXPECT_EQ(internalOnly.docs, (std::vector<DocNumber>{5006}));
  EXPECT_EQ(err_.Take(),
            " Document 5001 is Internal.  It can't be processed by this utility.\n"
            " Document 5002 is Not In Use.  It can't be processed by this utility.\n"
            " Document 5003 is Not In Use.  It can't be processed by this utility.\n"
            " Document 5004 is Internal.  It can't be processed by this utility.\n"
            " Document 5005 is Internal.  It can't be processed by this utility.\n");
}

TEST_F(DocListTest, AllRefusedGivesNoDocuments) {
  const char* items[] = {"5003", "5004", nullptr};
  Profiles seen;
  // The walk itself did hand documents to the filter and returns 0; NoDocuments comes from
  // ProcessDocumentList, because none of them reached the routine.
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &seen, 0x0AD, "JONES", err_), NoDocuments);
  EXPECT_TRUE(seen.docs.empty());
  EXPECT_EQ(err_.Take(), "");
}

TEST_F(DocListTest, UnreadableDocumentsAreReportedAndSkipped) {
  std::string list = dir_ / "list.txt";
  // The empty line becomes document 0, which has no profile. A failed read returns 0 to the walk,
  // so 6 and the next item still get their turn.
  qltest::WriteFile(list, "4\n\n6\n");
  const char* items[] = {list.c_str(), "7", nullptr};
  Profiles seen;
  seen.result = 0;
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &seen, 0x0FD, "JONES", err_), 0);
  EXPECT_EQ(seen.docs, (std::vector<DocNumber>{4, 6}));
  EXPECT_EQ(err_.Take(),
            "Error reading profile for document 0.\n  Error: (-1, -101) Record not found\n"
            "Error reading profile for document 7.\n  Error: (-1, -101) Record not found\n");
}

TEST_F(DocListTest, ProcessReturnsTheRoutinesStop) {
  const char* items[] = {"2-20", "4", nullptr};
  Profiles seen;
  seen.result = 5;
  // The routine's own value comes back unchanged. It stops the range at its first document, and
  // item 4 is not walked.
  EXPECT_EQ(ProcessDocumentList(items, TakeProfile, &seen, 0x0FD | LF_ASK_EXIT, "JONES", err_), 5);
  EXPECT_EQ(seen.docs, (std::vector<DocNumber>{2}));
}

}  // namespace
