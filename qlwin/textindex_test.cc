#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qlwin/qlwin_import.h"
#include "qlwin/storage_admin.h"
#include "qlwin/storage_test_fixture.h"

namespace {

class TextIndexTest : public StorageDatasetTest {
 protected:
  // Writes into dataset.db through a second connection, as another program would.
  int ExecInDataset(const char* sql) {
    EXPECT_EQ(EngCommit(), 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open((dir_ + "/dataset.db").c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  }
  // The hits of a search, or {-code} when it failed.
  std::vector<long> Search(const char* text, int max = 16300) {
    int count = -1;
    uint32_t* list = nullptr;
    int rc = EngSearch(0, &count, max, &list, text);
    if (rc != 0) {
      EXPECT_EQ(list, nullptr);
      EXPECT_EQ(count, 0);
      return {rc};
    }
    std::vector<long> hits(list, list + count);
    EXPECT_EQ(EngFreeSearch(&list), 0);
    EXPECT_EQ(list, nullptr);
    return hits;
  }
  void Comment(uint32_t doc, const char* text) {
    char one[1];
    ASSERT_EQ(EngGetComment(doc, one, 1, 1), 0);
    ASSERT_EQ(EngAddComment(doc, text), 0);
  }
  void Index(uint32_t doc) { ASSERT_EQ(EngIndexText(1, doc), 0) << EngGetLastError(); }

  void SetUpCorpus() {
    AddDocument(10, "MEMO", "Budget review", "The annual report on spending.");
    AddDocument(20, "LETTER", "Letter to Smith", "Dear Mr Jones, the report is late.");
    std::string binary = AddDocument(30, "MEMO", "Smith and Jones", nullptr, "XL");
    WriteFile(binary, std::string("\x01\x02\0binary\0annual", 16));  // not plain text
    AddDocument(40, "REPORT", "M\xfcller file", "Gr\xfc\xdf" "e aus K\xf6ln");  // Windows-1252
    AddDocument(50, "REPORT", "utf8 text", "Gr\xc3\xbc\xc3\x9f" "e an Z\xc3\xbcrich");
    Comment(30, "late fee owed");
    for (uint32_t d : {10, 20, 30, 40, 50}) Index(d);
  }
};

TEST_F(TextIndexTest, FindsProfileFieldsCommentAndPlainFileText) {
  SetUpCorpus();
  struct Case {
    const char* text;
    std::vector<long> hits;
  };
  const Case cases[] = {
      {"(report)", {10, 20, 40, 50}},           // file text (10, 20) and type (40, 50)
      {"(REPORT)", {10, 20, 40, 50}},           // case does not matter ...
      {"(text:report)", {10, 20}},              // 30's file is binary: never its text
      {"(type:report)", {40, 50}},              // ... a field narrows it to the profile
      {"(smith)", {20, 30}},                    // name
      {"(smith and jones)", {20, 30}},
      {"(name:smith and name:jones)", {30}},
      {"(smith and not jones)", {}},
      {"(smith or budget)", {10, 20, 30}},
      {"(not smith)", {10, 40, 50}},
      {"(\"annual report\")", {10}},            // a phrase, not two words
      {"(annual)", {10}},                        // not from the binary file of 30
      {"(comment:late)", {30}},
      {"(late)", {20, 30}},
      {"(text:late)", {20}},
      {"(author:jsmith application:xl)", {30}},
      {"(rep*)", {10, 20, 40, 50}},              // prefix: report, REPORT type
      {"(m\xfcller)", {40}},                     // Windows-1252 search text, any case
      {"(k\xf6ln or z\xfcrich)", {40, 50}},      // 1252 file and UTF-8 file alike
      {"(nothing)", {}},
      {"((budget or letter) and (spending or jones))", {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Search(c.text), c.hits);
  }
}

TEST_F(TextIndexTest, MalformedAndHostileStringsFindNothingAndHarmNothing) {
  SetUpCorpus();
  for (const char* bad : {"(smith", "()", "(and)", "(title:x)", "(\"open)", "(a or)"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Search(bad), std::vector<long>{kEngInvalidParam});
    char text[200];
    EXPECT_GT(EngGetErrorText(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("QuickSeek"), std::string::npos) << text;
  }
  // Text that would be SQL or FTS5 syntax is searched for as words.
  EXPECT_EQ(Search("(\"x'); DELETE FROM doc_text; --\")"), std::vector<long>{});
  EXPECT_EQ(Search("(smith NEAR jones)"), std::vector<long>{});  // NEAR is a word here
  EXPECT_EQ(Search("(smith* OR \"jones\")"), (std::vector<long>{20, 30}));
  EXPECT_EQ(Search("(x' or 1=1 --)"), std::vector<long>{});
  EXPECT_EQ(Search("(report)"), (std::vector<long>{10, 20, 40, 50}));  // the index is intact
}

TEST_F(TextIndexTest, TooManyHitsAndUnfreedListsAreRefused) {
  SetUpCorpus();
  EXPECT_EQ(Search("(text:report or smith)", 3), (std::vector<long>{10, 20, 30}));
  EXPECT_EQ(Search("(text:report or smith)", 2), std::vector<long>{kEngTooManyHits});
  EXPECT_EQ(Search("(report)", 0), std::vector<long>{kEngTooManyHits});
  EXPECT_EQ(Search("(nothing)", 0), std::vector<long>{});

  int count = 0;
  uint32_t* first = nullptr;
  ASSERT_EQ(EngSearch(0, &count, 16300, &first, "(report)"), 0);
  uint32_t* second = nullptr;
  EXPECT_EQ(EngSearch(0, &count, 16300, &second, "(smith)"), kEngSearchNotFreed);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(EngFreeSearch(&first), 0);
  EXPECT_EQ(EngFreeSearch(&first), 0);  // freeing null again is harmless
  EXPECT_EQ(EngSearch(0, &count, 16300, &second, "(smith)"), 0);
  EngFreeSearch(&second);
  EXPECT_EQ(EngSearch(0, nullptr, 16300, &second, "(smith)"), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

// The index work of an open group is held until the group commits (FTS5
// then writes once per group): a search in the group sees it all the same;
// an undone unit or operation takes its requests along; a profile deleted
// after it was queued leaves no entry; a lost group loses its index work.
TEST_F(TextIndexTest, HeldIndexWorkIsSeenUndoneAndLostWithItsWrites) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  AddDocument(60, "MEMO", "held one", "apricot");
  AddDocument(61, "MEMO", "held two", "apricot");
  AddDocument(62, "MEMO", "held three", "apricot");
  Index(60);
  EXPECT_EQ(Search("(apricot)"), std::vector<long>{60}) << "a search does the held work first";
  ASSERT_EQ(EngBeginUnit(), 0);
  Index(61);
  ASSERT_EQ(EngEndUnit(0), 0);
  Index(62);
  unsigned char p62[layout::profile::kSize] = {};
  layout::PutU32(p62, layout::profile::kDocNumber, 62);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, p62), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(Search("(apricot)"), std::vector<long>{60});
  std::vector<std::string> problems;
  EXPECT_EQ(EngCheckStorage(
                [](void* ctx, const char* text) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); },
                &problems),
            0);
  EXPECT_EQ(problems, std::vector<std::string>{});
  qltest::SetFaults("CommitGroup:1:-1:-107");
  Index(61);
  EXPECT_EQ(EngCommit(), -1);
  qltest::SetFaults(nullptr);
  EXPECT_EQ(Search("(apricot)"), std::vector<long>{60}) << "the lost group's request is gone";
}

// The held work done by the timer's commit, in a fresh session (what the
// flush reads of the engine is read then): nothing in it commits the group
// half-way, and the commit keeps it all.
TEST_F(TextIndexTest, AHeldFlushByTheTimerCommitsWhole) {
  AddDocument(70, "MEMO", "timer", "quince");
  AddDocument(71, "MEMO", "timer too", "quince");
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(EngSetSetting("group_ms", "1"), 0);
  Index(70);
  Index(71);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(EngCommit(), 0) << EngGetLastError();
  EXPECT_EQ(Search("(quince)"), (std::vector<long>{70, 71}));
}

TEST_F(TextIndexTest, ReindexReplacesAndDeindexRemoves) {
  SetUpCorpus();
  unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(10, p));
  WriteFile(Location(p) + File(p), "entirely new words");
  std::memcpy(changed, p, sizeof p);
  layout::PutText(changed, layout::profile::kName, "Renamed");
  ASSERT_EQ(QL_update(kTabProfile, p, changed), 0);
  Index(10);
  EXPECT_EQ(Search("(budget or spending)"), std::vector<long>{});
  EXPECT_EQ(Search("(renamed and entirely)"), std::vector<long>{10});
  ASSERT_EQ(EngIndexText(0, 10), 0);
  EXPECT_EQ(Search("(renamed)"), std::vector<long>{});
  EXPECT_EQ(EngIndexText(0, 10), 0);  // not indexed: nothing to do
  EXPECT_EQ(EngIndexText(1, 999), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  EXPECT_EQ(EngIndexText(2, 10), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  // The index survives a close and open.
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Search("(smith)"), (std::vector<long>{20, 30}));
}

TEST_F(TextIndexTest, EditsOfAnIndexedDocumentReachTheIndexWithoutAnotherCall) {
  SetUpCorpus();
  unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(20, p));
  std::memcpy(changed, p, sizeof p);
  layout::PutText(changed, layout::profile::kName, "Letter to Wilberforce");
  ASSERT_EQ(QL_update(kTabProfile, p, changed), 0);
  EXPECT_EQ(Search("(wilberforce)"), std::vector<long>{20});
  EXPECT_EQ(Search("(name:smith)"), std::vector<long>{30});
  Comment(20, "signed by the notary");
  EXPECT_EQ(Search("(comment:notary)"), std::vector<long>{20});
  // A document that is not indexed stays out of the index when edited.
  AddDocument(60, "MEMO", "not indexed", "wilberforce");
  ASSERT_TRUE(ReadProfileRec(60, p));
  std::memcpy(changed, p, sizeof p);
  layout::PutText(changed, layout::profile::kName, "still not indexed wilberforce");
  ASSERT_EQ(QL_update(kTabProfile, p, changed), 0);
  EXPECT_EQ(Search("(wilberforce)"), std::vector<long>{20});
}

// Whether an edit re-indexes follows the index as it is now: after a
// de-index, after a rebuild that left the document out, and after another
// program indexed it.
TEST_F(TextIndexTest, EditsReindexExactlyTheDocumentsTheIndexHoldsNow) {
  SetUpCorpus();
  auto rename = [&](uint32_t doc, const char* name) {
    unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
    ASSERT_TRUE(ReadProfileRec(doc, p));
    std::memcpy(changed, p, sizeof p);
    layout::PutText(changed, layout::profile::kName, name);
    ASSERT_EQ(QL_update(kTabProfile, p, changed), 0) << EngGetLastError();
  };
  ASSERT_EQ(EngIndexText(0, 10), 0);
  rename(10, "quetzal");
  EXPECT_EQ(Search("(quetzal)"), std::vector<long>{});
  // The rebuild keeps none of the five (none is queued for indexing).
  long indexed = -1;
  ASSERT_EQ(EngRebuildTextIndex(&indexed), 0) << EngGetLastError();
  EXPECT_EQ(indexed, 0);
  rename(20, "quetzal");
  EXPECT_EQ(Search("(quetzal)"), std::vector<long>{});
  // Another program indexes 30 under an old name; this one's edit replaces it.
  ASSERT_EQ(ExecInDataset("INSERT INTO doc_text(rowid, name) VALUES(30, 'stale')"), 0);
  rename(30, "quetzal");
  EXPECT_EQ(Search("(quetzal)"), std::vector<long>{30});
  EXPECT_EQ(Search("(stale)"), std::vector<long>{});
}

// An empty index is known once per transaction: a document indexed inside
// the same write group is still re-indexed by its next edit.
TEST_F(TextIndexTest, AnIndexEmptyAtTheGroupsStartStillTakesItsEdits) {
  AddDocument(10, "MEMO", "first", nullptr);
  AddDocument(20, "MEMO", "second", nullptr);
  ASSERT_EQ(EngCommit(), 0);
  auto rename = [&](uint32_t doc, const char* name) {
    unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
    ASSERT_TRUE(ReadProfileRec(doc, p));
    std::memcpy(changed, p, sizeof p);
    layout::PutText(changed, layout::profile::kName, name);
    ASSERT_EQ(QL_update(kTabProfile, p, changed), 0) << EngGetLastError();
  };
  ASSERT_EQ(EngBeginBatch(), 0);  // one transaction for all that follows
  rename(10, "okapi");
  Index(20);
  rename(20, "quetzal");
  ASSERT_EQ(EngEndBatch(1), 0);
  EXPECT_EQ(Search("(quetzal)"), std::vector<long>{20});
  EXPECT_EQ(Search("(okapi)"), std::vector<long>{});
}

TEST_F(TextIndexTest, RebuildIndexesWhatTheProfilesSayAndCheckFindsLeftovers) {
  SetUpCorpus();
  // 10 and 20 are marked as queued for indexing; 30, 40, 50 are not.
  for (uint32_t d : {10u, 20u}) {
    unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
    ASSERT_TRUE(ReadProfileRec(d, p));
    std::memcpy(changed, p, sizeof p);
    layout::PutU32(changed, layout::profile::kIndexQueueDate, (2024u << 16) | (1u << 8) | 2u);
    ASSERT_EQ(QL_update(kTabProfile, p, changed), 0);
  }
  long indexed = -1;
  ASSERT_EQ(EngRebuildTextIndex(&indexed), 0) << EngGetLastError();
  EXPECT_EQ(indexed, 2);
  EXPECT_EQ(Search("(smith)"), std::vector<long>{20});
  EXPECT_EQ(Search("(type:report)"), std::vector<long>{});

  std::vector<std::string> problems;
  auto report = [](void* ctx, const char* text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  EXPECT_EQ(EngCheckStorage(report, &problems), 0);
  EXPECT_TRUE(problems.empty());
  // A missing file; strays (a temporary copy file, an orphan).
  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(40, p));
  ASSERT_EQ(unlink((Location(p) + File(p)).c_str()), 0);
  WriteFile(root_ + "/MEMO/.qltmp.x.1.2", "half");
  WriteFile(root_ + "/MEMO/orphan", "left by a crash after a delete");
  // An index entry whose profile is gone (written behind the engine's back).
  ASSERT_EQ(ExecInDataset("INSERT INTO doc_text(rowid, name) VALUES(77, 'gone')"), 0);
  EXPECT_EQ(EngCheckStorage(report, &problems), 2);
  std::string all;
  for (const std::string& t : problems) all += t + "\n";
  EXPECT_NE(all.find("Document 40: file"), std::string::npos) << all;
  EXPECT_NE(all.find("Text index entry 77 has no profile"), std::string::npos) << all;
  EXPECT_EQ(all.find("qltmp"), std::string::npos) << all;
  EXPECT_EQ(all.find("orphan"), std::string::npos) << all;
  // Files nobody names are strays, listed by their own call; a named one is not.
  std::set<std::string> strays;
  auto stray = [](void* ctx, const char* path, const char* why) {
    static_cast<std::set<std::string>*>(ctx)->insert(std::string(path) + ": " + why);
  };
  EXPECT_EQ(EngListStrayFiles(stray, &strays), 2);
  EXPECT_EQ(strays, (std::set<std::string>{
                        root_ + "/MEMO/.qltmp.x.1.2: a temporary copy of an interrupted run",
                        root_ + "/MEMO/orphan: no profile or version names it"}));
}

}  // namespace
