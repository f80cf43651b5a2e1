// The engine with more than one process on a dataset, and with a process
// that dies in the middle of its work.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <set>
#include <thread>

#include "qlwin/other_connection_test_support.h"
#include "qlwin/layout/activity.h"
#include "qlwin/engine_test_fixture.h"
#include "qlwin/qlwin_admin.h"

namespace {

using Rec = std::vector<unsigned char>;

class ProcessesTest : public EngineTest {};

TEST_F(ProcessesTest, AnUpdateByAnotherProcessMakesAStaleUpdateFail) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(3).data()), 0);
  Rec read = Profile(3);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, read.data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  // The other process reads the same record and rewrites it first.
  int child = InChild([this] {
    if (Open("TESTER") != 0) return 1;
    Rec r = Profile(3);
    if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return 2;
    Rec c = r;
    layout::PutText(c.data(), layout::profile::kName, "theirs");
    if (QL_update(kTabProfile, r.data(), c.data()) != 0) return 3;
    return EngCloseDataset() == 0 ? 0 : 4;
  });
  ASSERT_EQ(child, 0);
  ASSERT_EQ(Open("TESTER"), 0);
  Rec mine = read;
  layout::PutText(mine.data(), layout::profile::kName, "mine");
  EXPECT_EQ(QL_update(kTabProfile, read.data(), mine.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngChangedByOther);
  Rec r = Profile(3);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_TRUE(layout::TextIs(r.data(), layout::profile::kName, "theirs"));
}

TEST_F(ProcessesTest, TwoProcessesNeverDrawTheSameDocumentNumber) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(500).data()), 0) << "numbers start after it";
  ASSERT_EQ(EngCloseDataset(), 0);
  const int per_child = 300;
  int fds[2][2];
  pid_t pids[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(pipe(fds[k]), 0);
    pids[k] = fork();
    if (pids[k] == 0) {
      close(fds[k][0]);
      if (Open(nullptr) != 0) _exit(1);
      for (int i = 0; i < per_child; ++i) {
        uint32_t n = 0;
        if (EngNewDocNumber(&n) != 0) _exit(2);
        // Commit now and then so that the two really interleave.
        if (i % 7 == 0 && EngCommit() != 0) _exit(3);
        if (write(fds[k][1], &n, sizeof n) != sizeof n) _exit(4);
      }
      _exit(EngCloseDataset() == 0 ? 0 : 5);
    }
    close(fds[k][1]);
  }
  std::vector<uint32_t> all;
  for (int k = 0; k < 2; ++k) {
    uint32_t n;
    while (read(fds[k][0], &n, sizeof n) == sizeof n) all.push_back(n);
    close(fds[k][0]);
    int status = 0;
    waitpid(pids[k], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(all.size(), 2u * per_child);
  std::set<uint32_t> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), all.size()) << "a number was given twice";
  EXPECT_GT(*unique.begin(), 500u);
}

// Activity records get their positions in the order their groups commit,
// whoever began first: a reader that follows the records of two writers
// committing at the same time (always asking for what came after the last
// position it saw) misses none of them.
TEST_F(ProcessesTest, AReaderFollowingTheActivityOfTwoWritersMissesNothing) {
  ASSERT_EQ(EngCloseDataset(), 0);
  const int groups = 150, per_group = 3;
  pid_t pids[2];
  for (int k = 0; k < 2; ++k) {
    pids[k] = fork();
    if (pids[k] == 0) {
      if (Open(nullptr) != 0) _exit(1);
      for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < per_group; ++i) {
          Rec r = Profile(static_cast<uint32_t>(1 + k * 100000 + g * per_group + i));
          if (EngInsert(kTabProfile, r.data()) != 0) _exit(2);
        }
        if (EngCommit() != 0) _exit(3);
      }
      _exit(EngCloseDataset() == 0 ? 0 : 4);
    }
  }
  ASSERT_EQ(Open(nullptr), 0);
  std::set<int64_t> seen;
  int64_t after = 0;
  int64_t pos[64];
  std::vector<unsigned char> recs(64 * layout::activity::kSize);
  int running = 2;
  auto follow = [&] {
    for (;;) {
      int n = EngReadStoredActivity(after, 64, pos, recs.data());
      ASSERT_GE(n, 0);
      if (n == 0) return;
      for (int i = 0; i < n; ++i) seen.insert(pos[i]);
      after = pos[n - 1];
    }
  };
  while (running > 0) {
    follow();
    ASSERT_EQ(EngCommit(), 0);  // the next reads see the latest commits
    for (pid_t& p : pids) {
      int status = 0;
      if (p > 0 && waitpid(p, &status, WNOHANG) == p) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        p = 0;
        --running;
      }
    }
  }
  follow();
  int64_t all = 0;
  for (after = 0;;) {
    int n = EngReadStoredActivity(after, 64, pos, recs.data());
    ASSERT_GE(n, 0);
    if (n == 0) break;
    all += n;
    after = pos[n - 1];
  }
  EXPECT_EQ(all, 2 * groups * per_group);
  EXPECT_EQ(static_cast<int64_t>(seen.size()), all) << "records that came in behind a position already seen";
}

// On a server a process draws its numbers in blocks while its group is
// open (another process draws meanwhile without waiting for it): numbers
// still increase in each process and are never given twice, and what is
// left of a block goes back at the group's end unless another process drew
// after it (then it stays a gap).
TEST_F(ProcessesTest, NumbersDrawnInBlocksAreNeverSharedAndTheRestGoesBack) {
  if (!OnServer(dir_)) GTEST_SKIP() << "a dataset.db draws each number in the writer's group";
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngCommit(), 0);
  auto draw = [] {
    uint32_t n = 0;
    EXPECT_EQ(EngNewDocNumber(&n), 0);
    return n;
  };
  // Another process draws two numbers and ends; they come back in a file.
  const std::string file = dir_ + "/their_numbers";
  auto theirs = [&] {
    int rc = InChild([&] {
      if (Open(nullptr) != 0) return 1;
      uint32_t a = 0, b = 0;
      if (EngNewDocNumber(&a) != 0 || EngNewDocNumber(&b) != 0) return 2;
      FILE* f = std::fopen(file.c_str(), "w");
      if (f == nullptr) return 3;
      std::fprintf(f, "%u %u\n", a, b);
      std::fclose(f);
      return EngCloseDataset() == 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
    unsigned a = 0, b = 0;
    FILE* f = std::fopen(file.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      EXPECT_EQ(std::fscanf(f, "%u %u", &a, &b), 2);
      std::fclose(f);
    }
    return std::vector<uint32_t>{a, b};
  };
  std::vector<uint32_t> mine = {draw(), draw(), draw()};  // blocks of 1 and 2
  std::vector<uint32_t> other = theirs();
  mine.push_back(draw());  // a new block, past theirs
  mine.push_back(draw());
  ASSERT_EQ(EngCommit(), 0);
  for (size_t i = 1; i < mine.size(); ++i) EXPECT_GT(mine[i], mine[i - 1]) << i;
  EXPECT_GT(other[1], other[0]);
  EXPECT_GT(mine[3], other[1]);
  std::set<uint32_t> all(mine.begin(), mine.end());
  all.insert(other.begin(), other.end());
  EXPECT_EQ(all.size(), 7u) << "a number was given twice";
  // Alone again: the block's rest went back at the commit, no gap.
  uint32_t next = draw();
  EXPECT_EQ(next, mine.back() + 1);
  uint32_t next2 = draw();  // a block of 2: one left over at the close
  EXPECT_EQ(next2, next + 1);
  ASSERT_EQ(EngCloseDataset(), 0);
  std::vector<uint32_t> after = theirs();
  EXPECT_EQ(after[0], next2 + 1) << "what this process left went back at its close";
  // The rest of a block stays this process's while its group is open; when
  // someone drew after it, the rest left at the commit is a gap, never given
  // to anyone.
  ASSERT_EQ(Open("TESTER"), 0);
  uint32_t x = draw(), y = draw();  // y's block holds y + 1 too
  std::vector<uint32_t> later = theirs();
  EXPECT_GT(later[0], y + 1);
  EXPECT_EQ(draw(), y + 1);
  uint32_t w = draw();  // a block of 4, past theirs
  EXPECT_GT(w, later[1]);
  std::vector<uint32_t> last = theirs();
  EXPECT_GT(last[0], w + 3);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(y, x + 1);
  EXPECT_GT(draw(), last[1]);
  ASSERT_EQ(EngCommit(), 0);
}

TEST_F(ProcessesTest, AProcessKilledDuringAWriteBatchLeavesNoHalfOperation) {
  ASSERT_EQ(EngCloseDataset(), 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    pid_t pid = fork();
    if (pid == 0) {
      if (Open("TESTER") != 0) _exit(1);
      for (uint32_t i = 0;; ++i) {
        uint32_t n;
        if (EngNewDocNumber(&n) != 0) _exit(2);
        Rec p = Profile(n, i % 5);
        if (EngInsert(kTabProfile, p.data()) != 0) _exit(3);
        Rec c = p;
        layout::PutText(c.data(), layout::profile::kType, "MEMO");
        if (QL_update(kTabProfile, p.data(), c.data()) != 0) _exit(4);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 170 * round));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
  }
  ASSERT_EQ(Open("TESTER"), 0);
  EXPECT_EQ(EngCheckDataset(nullptr, nullptr), 0);
  // Insert and rewrite are two operations, so a kill may fall between them;
  // but each is whole: a profile with its "added" activity, a rewrite with
  // its "changed" activity, never one without the other.
  long profiles = EngCountRecords(kTabProfile);
  EXPECT_GT(profiles, 0);
  Rec r = Profile(0);
  int rc = EngGetEqual(kTabProfile, 1, r.data());
  if (rc != 0) rc = EngGetGreater(kTabProfile, r.data());
  long walked = 0, rewritten = 0, unrewritten = 0;
  while (rc == 0) {
    ++walked;
    if (layout::TextIs(r.data(), layout::profile::kType, "MEMO"))
      ++rewritten;
    else
      ++unrewritten;
    rc = EngGetNext(kTabProfile, 1, r.data());
  }
  EXPECT_EQ(walked, profiles);
  EXPECT_LE(unrewritten, 3) << "only the last profile of each killed writer may lack its rewrite";
  EXPECT_EQ(EngCountRecords(kTabActivity), profiles + rewritten);
  // The counter is past every number the killed writers drew.
  uint32_t next = 0;
  ASSERT_EQ(EngGetLast(kTabProfile, 1, r.data()), 0);
  ASSERT_EQ(EngNewDocNumber(&next), 0);
  EXPECT_GT(next, DocOf(r));
}

TEST_F(ProcessesTest, AGroupIsInvisibleToOthersUntilCommittedInGroupModeOnly) {
  ASSERT_EQ(EngCloseDataset(), 0);
  // Another process's view: a connection of its own.
  auto count_in_child = [this] {
    return static_cast<int>(OtherConnectionCount(dir_, "SELECT count(*) FROM profiles"));
  };
  ASSERT_EQ(Open("TESTER"), 0);
  ASSERT_EQ(EngSetSetting("group_ms", "100000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  std::vector<int> seen;
  seen.push_back(count_in_child());
  ASSERT_EQ(EngCommit(), 0);
  seen.push_back(count_in_child());
  ASSERT_EQ(EngSetSetting("commit", "operation"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(2).data()), 0);
  seen.push_back(count_in_child());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(ProcessesTest, ACommentLockHeldByALiveProcessIsRespectedAndOneOfADeadProcessIsNot) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(6).data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    char buf[10];
    if (Open(nullptr) != 0 || EngGetComment(6, buf, 1, sizeof buf) != 0 || EngCommit() != 0) _exit(1);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(release[0], &c, 1) != 1) _exit(3);
    _exit(0);  // dies holding the lock: no close, no release
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(Open(nullptr), 0);
  char buf[10];
  EXPECT_EQ(EngGetComment(6, buf, 1, sizeof buf), -1);
  EXPECT_EQ(EngGetLastError(), kEngCommentInUse);
  EXPECT_EQ(EngAddComment(6, "mine"), -1);
  EXPECT_EQ(EngGetLastError(), kEngCommentInUse);
  ASSERT_EQ(write(release[1], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The holder is gone: its lock no longer counts. (A dataset on a server
  // lets go of a dead client's session a moment after the client is gone:
  // wait for that, at most 10 s.)
  int got = -1;
  for (int tries = 0; tries < 200; ++tries) {
    got = EngGetComment(6, buf, 1, sizeof buf);
    if (got == 0 || EngGetLastError() != kEngCommentInUse) break;
    usleep(50000);
  }
  ASSERT_EQ(got, 0);
  ASSERT_EQ(EngAddComment(6, "mine"), 0);
  ASSERT_EQ(EngGetComment(6, buf, 0, sizeof buf), 0);
  EXPECT_STREQ(buf, "mine");
}

}  // namespace
