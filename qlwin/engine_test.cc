// Opening and closing, control record, handles, commit hook, fault injection.
#include <cstdlib>

#include "qlwin/engine_test_fixture.h"

namespace {

// Drives the engine through its public calls against a real dataset in a scratch directory. SetUp
// leaves that dataset open for TESTER, so a test that needs another user, a child process or a
// reopen closes it first. Failures are checked in two steps, the -1 result and then
// EngGetLastError, which must be read before another engine call clears it. Closing and reopening,
// or counting records, shows what was really stored. Settings made here go into the test's own
// dataset and end with it.
class OpenTest : public EngineTest {};

TEST_F(OpenTest, OpenRefusesAnUnknownUserASecondDatasetAndAMissingOne) {
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(Open("NOBODY"), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  EXPECT_EQ(EngCloseDataset(), -1) << "the unknown user opened nothing";
  // Lower case and trailing blanks still find the user TESTER.
  EXPECT_EQ(Open("tester  "), 0) << "the user code is normalised";
  // Refused because a dataset is already open, although user and directory are the same.
  EXPECT_EQ(Open("TESTER"), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string none = root_ + "/nothing";
  EXPECT_EQ(EngOpenDataset(none.c_str(), strings_.c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  EXPECT_EQ(EngCreateDataset(dir_.c_str(), nullptr), -1) << "an existing dataset is kept";
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  // The failed open left no dataset behind, so there is nothing to commit.
  EXPECT_EQ(EngCommit(), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileNotOpen);
}

// A dry run's dataset: reads and file information work, every write of a
// record and every file the OAM would make fails with the engine's reason,
// and nothing of it is stored; lifted, writes work again.
TEST_F(OpenTest, ReadOnlyRefusesEveryWriteAndKeepsTheReads) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  char root[300];
  ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
  // A relative storage_root counts from the dataset directory, an absolute one stands alone.
  std::string storage = (root[0] == '/' ? std::string(root) : dir_ + "/" + root) + "/";
  qltest::WriteFile(storage + "kept.txt", "text");
  ASSERT_EQ(EngSetReadOnly(1), 0);
  Rec one = Profile(1), changed = Profile(1, 7);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, one.data()), 0) << "reads work";
  EXPECT_EQ(EngInsert(kTabProfile, Profile(2).data()), -1);
  EXPECT_EQ(QL_update(kTabProfile, one.data(), changed.data()), -1);
  EXPECT_EQ(EngAddComment(1, "no"), -1);
  std::string dir = root_ + "/made";
  OamPathPair pair{dir.c_str(), nullptr};
  EXPECT_EQ(EngCallOam(kOamMakeDir, 1, 1, &pair, nullptr, 1), -1);
  // Reads the detail of the EngCallOam just before it; the detail says only that the engine has
  // its own text, so the reason must be looked for in that text.
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  char why[200];
  EngGetErrorText(why, sizeof why);
  EXPECT_NE(std::string(why).find("read-only"), std::string::npos) << why;
  EXPECT_FALSE(qltest::Exists(dir)) << "no directory made";
  FileStatusBlock info{storage.c_str(), "kept.txt", {}};
  EXPECT_EQ(EngCallOam(kOamFileInfo, 0, 0, &info, nullptr, 1), 0) << "file information works";
  // Only the record inserted before the switch is there: the refused insert of document 2 left
  // nothing.
  EXPECT_EQ(EngCountRecords(kTabProfile), 1);
  ASSERT_EQ(EngSetReadOnly(0), 0);
  EXPECT_EQ(EngInsert(kTabProfile, Profile(2).data()), 0);
  EXPECT_EQ(EngCountRecords(kTabProfile), 2);
}

TEST_F(OpenTest, ControlRecordAndSettingsAreStoredInTheDataset) {
  unsigned char control[kControlSize];
  ASSERT_EQ(EngReadControl(control), 0);
  EXPECT_TRUE(layout::TextIs(control, layout::control::kDatasetCode, "TESTDS"));
  layout::PutText(control, layout::control::kVersionsFlag, "Y");
  ASSERT_EQ(EngWriteControl(control), 0);
  ASSERT_EQ(EngSetSetting("synchronous", "FULL"), 0);
  // A refused value must leave the stored one alone, which the FULL read after the reopen
  // confirms.
  EXPECT_EQ(EngSetSetting("synchronous", "SOMETIMES"), -1);
  EXPECT_EQ(EngSetSetting("no_such_setting", "1"), -1);
  EXPECT_EQ(EngSetSetting("group_writes", "0"), -1);
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(Open(nullptr), 0);
  unsigned char again[kControlSize];
  ASSERT_EQ(EngReadControl(again), 0);
  EXPECT_TRUE(layout::TextIs(again, layout::control::kVersionsFlag, "Y"));
  char value[64];
  ASSERT_EQ(EngGetSetting("synchronous", value, sizeof value), 0);
  EXPECT_STREQ(value, "FULL");
  // This test sets neither commit nor storage_root, so these reads show the values a new dataset
  // answers with.
  ASSERT_EQ(EngGetSetting("commit", value, sizeof value), 0);
  EXPECT_STREQ(value, "group");
  ASSERT_EQ(EngGetSetting("storage_root", value, sizeof value), 0);
  EXPECT_STREQ(value, "storage");
}

TEST_F(OpenTest, HandlesAreCountedAgainstALimit) {
  EXPECT_EQ(EngReleaseHandle(), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  // Counts the handles granted up to the first refusal; the cap of 1000000 ends the loop if no
  // refusal ever comes.
  int granted = 0;
  while (EngRequestHandle() == 0 && granted < 1000000) ++granted;
  EXPECT_EQ(EngGetLastError(), kEngMaxFiles);
  EXPECT_GT(granted, 10);
  for (int i = 0; i < granted; ++i) ASSERT_EQ(EngReleaseHandle(), 0);
  // One release more than was granted fails, so the refused request did not count as a handle.
  EXPECT_EQ(EngReleaseHandle(), -1);
}

int g_hook_calls = 0;
void CountHook(void* ctx) { ++*static_cast<int*>(ctx); }

TEST_F(OpenTest, TheCommitHookRunsAfterEveryCommitAndAtClose) {
  g_hook_calls = 0;
  EngSetCommitHook(CountHook, &g_hook_calls);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(g_hook_calls, 1) << "also when nothing was written";
  ASSERT_EQ(EngSetSetting("group_writes", "3"), 0);
  // Taken after the setting is stored, so that hook calls up to here stay out of the differences
  // below.
  int before = g_hook_calls;
  for (uint32_t doc = 1; doc <= 6; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  // Each insert writes the profile and its activity in one operation: two groups of three.
  EXPECT_EQ(g_hook_calls - before, 2);
  ASSERT_EQ(EngCloseDataset(), 0);
  // The sixth insert had already ended the second group, so this third call comes from the close
  // itself, with no write waiting.
  EXPECT_EQ(g_hook_calls - before, 3);
  EngSetCommitHook(nullptr, nullptr);
}

TEST_F(OpenTest, ABatchCommitsWholeOrNotAtAll) {
  // Outside a batch a limit of 2 would commit at the second and fourth insert, and the discard
  // below could not bring the count back to 0.
  ASSERT_EQ(EngSetSetting("group_writes", "2"), 0);
  ASSERT_EQ(EngBeginBatch(), 0);
  for (uint32_t doc = 1; doc <= 5; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  // An argument of 0 throws the batch away, 1 commits it.
  ASSERT_EQ(EngEndBatch(0), 0);
  EXPECT_EQ(EngCountRecords(kTabProfile), 0) << "group_writes did not commit inside the batch";
  ASSERT_EQ(EngBeginBatch(), 0);
  for (uint32_t doc = 1; doc <= 5; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  ASSERT_EQ(EngEndBatch(1), 0);
  EXPECT_EQ(EngCountRecords(kTabProfile), 5);
  // Closing inside a batch throws it away.
  ASSERT_EQ(EngBeginBatch(), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(9).data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(Open(nullptr), 0);
  EXPECT_EQ(EngCountRecords(kTabProfile), 5);
}

TEST_F(OpenTest, AWriteThatWasNotCommittedIsLostWhenTheProcessDiesAndKeptAtExit) {
  // The child opens the dataset for itself, and InChild requires the parent's to be closed.
  ASSERT_EQ(EngCloseDataset(), 0);
  // _exit skips the exit handlers: the open group is lost, nothing half.
  ASSERT_EQ(InChild([this] {
              if (Open(nullptr) != 0) return 1;
              // Keeps the group from growing old enough to be committed before the child ends; the
              // default age is 250 ms.
              EngSetSetting("group_ms", "100000");
              return EngInsert(kTabProfile, Profile(1).data()) == 0 ? 0 : 2;
            }),
            0);
  // exit() runs them: the group is committed.
  ASSERT_EQ(InChild([this] {
              if (Open(nullptr) != 0) return 1;
              if (EngInsert(kTabProfile, Profile(2).data()) != 0) return 2;
              // Does not return to the lambda: the exit handlers run and the child ends with the 0
              // that the assertion expects.
              exit(0);
            }),
            0);
  ASSERT_EQ(Open(nullptr), 0);
  // The record passed in supplies the key to look for, here the document number.
  Rec r = Profile(1);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), -1);
  r = Profile(2);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
}

TEST_F(OpenTest, CommentsNeedTheEditLockOfTheirWriter) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  char buf[8];
  EXPECT_EQ(EngAddComment(1, "no lock"), -1);
  EXPECT_EQ(EngGetLastError(), kEngCommentWrong);
  ASSERT_EQ(EngGetComment(1, buf, 0, sizeof buf), 0);
  EXPECT_STREQ(buf, "") << "no comment yet";
  // The third argument asks for the edit lock; with 0 the comment is only read.
  ASSERT_EQ(EngGetComment(1, buf, 1, sizeof buf), 0);
  // The lock is not granted twice, not even to the process that holds it.
  EXPECT_EQ(EngGetComment(1, buf, 1, sizeof buf), -1);
  EXPECT_EQ(EngGetLastError(), kEngCommentPrevious);
  ASSERT_EQ(EngAddComment(1, "a longer comment"), 0);
  ASSERT_EQ(EngGetComment(1, buf, 0, sizeof buf), 0);
  // The 8 bytes hold 7 characters and the terminating zero.
  EXPECT_STREQ(buf, "a longe") << "cut to the buffer";
  EXPECT_EQ(EngAddComment(1, "again"), -1) << "the write gave the lock back";
  // A document without a profile is an error, while document 1 without a comment gave an empty
  // text and success.
  EXPECT_EQ(EngGetComment(2, buf, 0, sizeof buf), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
}

TEST_F(OpenTest, InjectedFaultsFailTheNthCallWithTheGivenCodes) {
  // The second insert fails with -105, look-ups fail from the third on with -107, and the last
  // entry has no colon and is skipped.
  qltest::SetFaults("EngInsert:2:-1:-105,EngGetEqual:3+:-1:-107,bad entry");
  EXPECT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  EXPECT_EQ(EngInsert(kTabProfile, Profile(2).data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngDuplicateKey);
  // StoreFail puts the detail code into errno as well.
  EXPECT_EQ(errno, kEngDuplicateKey);
  EXPECT_EQ(EngInsert(kTabProfile, Profile(3).data()), 0);
  EXPECT_EQ(EngCountRecords(kTabProfile), 2) << "the failed call stored nothing";
  Rec r = Profile(1);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  // These are look-ups 3, 4 and 5: the plus sign keeps the fault going after its first hit.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), -1);
    EXPECT_EQ(EngGetLastError(), kEngIoError);
  }
  qltest::SetFaults(nullptr);
  // With the faults lifted the same look-up succeeds again, the record being untouched.
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
}

}  // namespace
