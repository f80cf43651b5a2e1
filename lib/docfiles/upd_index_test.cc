// UpdIndex: the decision table of modes, index flags and status, checked in
// the stored profile and in the engine's text index.
#include <gtest/gtest.h>

#include "lib/docfiles/docfiles.h"
#include "lib/docfiles/fixture_test.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/report/report.h"

namespace lp = layout::profile;

namespace {

// The year is in the upper 16 bits, then the month and the day in one byte each: 4 March 1999.
// Being neither zero nor today, it lets each expected outcome be told apart.
constexpr PackedDate kOldDate = (1999u << 16) | (3u << 8) | 4u;

// What the row expects of IndexQueueDate: cleared, set to today, or left at the value it had
// before.
enum class After { Zero, Today, Unchanged };

struct IndexCase {
  int mode;
  const char* status;
  const char* type;
  const char* application;
  // Also decides the starting state of the engine's index: a nonzero date means the test indexes
  // the document first.
  PackedDate before;
  After after;
};

// Rows print as what they set up, so that test names read as the row (and
// stay the same from build to build).
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << "mode" << c.mode << "-" << c.status << "-" << c.type << "-" << c.application
      << (c.before != 0 ? "-queued" : "-unqueued");
}

class UpdIndexTest : public DocfilesTest, public ::testing::WithParamInterface<IndexCase> {
 protected:
  // A stored profile whose name holds a word only it has.
  ProfileRecord Stored(const char* status, const char* type, const char* app, PackedDate iqd) {
    ProfileRecord p = Blank(type, app);
    layout::PutText(p.bytes, lp::kStatus, status);
    layout::PutText(p.bytes, lp::kName, "zebrafinch report");
    // The number has to be assigned before the insert, so that the stored record and the returned
    // copy carry the same one.
    EXPECT_EQ(EngNewDocNumber(p.bytes), 0);
    layout::PutU32(p.bytes, lp::kIndexQueueDate, iqd);
    EXPECT_EQ(EngInsert(kTabProfile, p.bytes), 0);
    return p;
  }
  // Searches for the special word and looks for this document among the hits, because other
  // documents stored by the same test may match as well.
  bool Indexed(DocNumber doc) {
    int count = 0;
    uint32_t* hits = nullptr;
    EXPECT_EQ(EngSearch(0, &count, 100, &hits, "(zebrafinch)"), 0);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || hits[i] == doc;
    // The hit list comes from the engine and is handed back to it once the loop has finished
    // reading it.
    EngFreeSearch(&hits);
    return found;
  }
};

TEST_P(UpdIndexTest, Decision) {
  const IndexCase& c = GetParam();
  ProfileRecord p = Stored(c.status, c.type, c.application, c.before);
  DocNumber doc = ProfileDocNumber(p);
  // The index holds the document before a de-index, not before an index.
  if (c.before != 0) {
    ASSERT_EQ(EngIndexText(1, doc), 0);
  }
  EXPECT_EQ(UpdIndex(p, c.mode, err_), 0) << Messages();
  // The date expected afterwards; for an unchanged row it is whatever the row started with.
  PackedDate want = c.after == After::Zero    ? 0
                    : c.after == After::Today ? TodayDate()
                                              : c.before;
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kIndexQueueDate), want);
  // The record is read again, which shows that the new date reached the stored profile and not
  // just the caller's copy.
  EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), want);
  if (c.after == After::Today) {
    EXPECT_TRUE(Indexed(doc));
  } else if (c.after == After::Zero && c.before != 0) {
    EXPECT_FALSE(Indexed(doc));
  } else if (c.after == After::Unchanged) {
    // If nothing was decided, the engine's index must not have been touched either: the document
    // is found exactly when it was indexed at the start.
    EXPECT_EQ(Indexed(doc), c.before != 0);
  }
  EXPECT_EQ(Messages(), "");
}

// NOIDX and TEXT stand for a type and an application whose index flag is not yes. For example,
// mode 2 with "I", NOIDX and WORD fails the flag test; the old date is nonzero, removal is allowed
// and the status is not External, so the date becomes zero. The same row with "E" stops at the
// status and keeps its date.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdIndexTest,
    ::testing::Values(
        // mode 1: index only
        IndexCase{1, "I", "MEMO", "WORD", 0, After::Today},
        IndexCase{1, "A", "MEMO", "WORD", 0, After::Unchanged},
        IndexCase{1, "E", "MEMO", "WORD", 0, After::Unchanged},
        IndexCase{1, "I", "MEMO", "TEXT", kOldDate, After::Unchanged},  // may not de-index
        IndexCase{1, "I", "NOIDX", "WORD", 0, After::Unchanged},
        // mode 2: re-evaluate
        IndexCase{2, "I", "MEMO", "WORD", kOldDate, After::Today},
        IndexCase{2, "I", "NOIDX", "WORD", kOldDate, After::Zero},
        IndexCase{2, "A", "MEMO", "TEXT", kOldDate, After::Zero},
        IndexCase{2, "E", "NOIDX", "WORD", kOldDate, After::Unchanged},
        IndexCase{2, "A", "MEMO", "WORD", kOldDate, After::Unchanged},  // yes flags, not Internal
        IndexCase{2, "I", "NOIDX", "TEXT", 0, After::Unchanged},
        // mode 0: de-index only
        IndexCase{0, "I", "MEMO", "WORD", kOldDate, After::Zero},
        IndexCase{0, "A", "MEMO", "WORD", kOldDate, After::Zero},
        IndexCase{0, "E", "MEMO", "WORD", kOldDate, After::Unchanged},
        IndexCase{0, "I", "MEMO", "WORD", 0, After::Unchanged},
        // mode 5 (bits 0x02 | 0x04): Archived documents too
        IndexCase{5, "A", "MEMO", "WORD", 0, After::Today}));

TEST_F(UpdIndexTest, UnknownTypeOrApplicationIsReportedAndNothingDecided) {
  struct Case {
    const char* type;
    const char* app;
    const char* message;
  };
  // The first row fails at the type lookup; the second has a valid type and so reaches the
  // application lookup.
  const Case cases[] = {{"NOSUCH", "WORD", "Document Type NOSUCH"},
                        {"MEMO", "NOAPP", "Application NOAPP"}};
  for (const Case& c : cases) {
    ProfileRecord p = Stored("I", c.type, c.app, kOldDate);
    DocNumber doc = ProfileDocNumber(p);
    // Messages accumulate over the loop, so the text so far is kept and only what follows it is
    // compared.
    std::string before = Messages();
    EXPECT_NE(UpdIndex(p, kUpdIndexReevaluate, err_), 0);
    std::string want = std::string(c.message) + " not found; document " +
                       std::to_string(doc) + " not indexed.\n";
    EXPECT_EQ(Messages().substr(before.size()), want);
    EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), kOldDate);
    // Without a stream: the same result, no message.
    before = Messages();
    // The first call left the record unchanged, so it can be used again here.
    EXPECT_NE(UpdIndex(p, kUpdIndexReevaluate, nullptr), 0);
    EXPECT_EQ(Messages(), before);
  }
}

TEST_F(UpdIndexTest, FailedIndexCallIsReportedAndTheDateKept) {
  ProfileRecord p = Stored("I", "MEMO", "WORD", 0);
  DocNumber doc = ProfileDocNumber(p);
  // The last two numbers of the fault come back in the error text below as (-1, -7).
  Fault("EngIndexText:1:-1:-7");
  EXPECT_NE(UpdIndex(p, kUpdIndexNew, err_), 0);
  Fault(nullptr);
  EXPECT_EQ(Messages(), "Error indexing text for document " + std::to_string(doc) +
                            ".\n  Error: (-1, -7) Database error\n");
  // UpdIndex writes the date before it calls the engine, so today's date remains although indexing
  // failed.
  EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), TodayDate());

  // The failed call above left today's date in p. That nonzero date is what lets the remove mode
  // get as far as the engine here.
  Fault("EngIndexText:1:-1:-7");
  EXPECT_NE(UpdIndex(p, kUpdIndexRemove, err_), 0);
  Fault(nullptr);
  // The stream still holds the earlier indexing error, so the new message is searched for instead
  // of compared whole.
  EXPECT_NE(Messages().find("Error de-indexing text for document "), std::string::npos);
  EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), 0u);
}

}  // namespace
