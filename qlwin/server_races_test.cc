// Read-then-write decisions of the engine on a server dataset. A write group
// there is one READ COMMITTED transaction that keeps nobody out between its
// reads and its writes (a group on dataset.db holds the write lock from its
// first statement), so another process can act in between. Each case puts
// that other process's step exactly there: a session of its own holds a
// lock that the engine's next statement must wait for, the test waits until
// the engine's session is seen waiting, then takes the step and lets go.
// On dataset.db nothing can come in between: these cases skip there.
#include <libpq-fe.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "qlwin/engine.h"
#include "qlwin/engine_test_fixture.h"
#include "qlwin/other_connection_test_support.h"
#include "qlwin/pg_backend.h"
#include "qlwin/pg_dataset_file.h"
#include "qlwin/qlwin_move.h"
#include "qlwin/storage_test_fixture.h"
#include "qlwin/store.h"

namespace {

// Another process's session on the dataset's schema.
class OtherSession {
 public:
  explicit OtherSession(const std::string& dir) {
    PgDatasetFile file;
    if (ReadPgDatasetFile(dir + "/", &file) != 0) return;
    c_ = PQconnectdb(file.server.c_str());
    if (PQstatus(c_) != CONNECTION_OK) return;
    char* q = PQescapeIdentifier(c_, file.schema.c_str(), file.schema.size());
    ok_ = Exec("SET search_path TO " + std::string(q)).empty();
    PQfreemem(q);
  }
  ~OtherSession() {
    if (c_ != nullptr) PQfinish(c_);
  }
  bool ok() const { return ok_; }

  // Runs sql; "" when done, else the server's message. The first result
  // row's first column into *value when asked for.
  std::string Exec(const std::string& sql, std::string* value = nullptr) {
    PGresult* r = PQexec(c_, sql.c_str());
    ExecStatusType st = PQresultStatus(r);
    std::string why;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
      why = PQresultErrorMessage(r);
    else if (value != nullptr)
      *value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return why;
  }

  // Waits until the server session pid waits for a lock (at most 30 s).
  bool SeesWaiting(int pid) {
    for (int i = 0; i < 3000; ++i) {
      std::string n;
      if (!Exec("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + std::to_string(pid),
                &n)
               .empty())
        return false;
      if (n != "0") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  PGconn* c_ = nullptr;
  bool ok_ = false;
};

class ServerRacesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (qltest::TestServer().empty()) GTEST_SKIP() << "a group on dataset.db keeps every other writer out";
    ASSERT_TRUE(OnServer(dir_)) << "QL_TEST_POSTGRESQL is set, yet the dataset is in dataset.db";
  }

  static int EnginePid() { return dynamic_cast<PgBackend*>(TheStore())->ServerProcess(); }
};

// Process B asks for the edit lock of a comment just as process A, which
// held it, stores its new text and lets go. B must edit A's text, not the
// one it read before the lock was free: else B's store undoes A's edit.
OtherSession* g_editor = nullptr;
std::string g_editor_key;
std::string g_editor_done = "not run";
void EditorStoresAndLetsGo(uint32_t) {
  g_editor_done = g_editor->Exec("SELECT pg_advisory_unlock(" + g_editor_key + "); COMMIT");
}

TEST_F(ServerRacesTest, ACommentLockFreedBetweenTheReadAndTheTakeGivesTheNewText) {
  const uint32_t doc = 5;
  Rec prof = Profile(doc);
  ASSERT_EQ(EngInsert(kTabProfile, prof.data()), 0);
  ASSERT_EQ(EngRawPutComment(doc, "first text"), 0);
  ASSERT_EQ(EngCommit(), 0);

  OtherSession a(dir_);
  ASSERT_TRUE(a.ok());
  std::string space;
  ASSERT_EQ(a.Exec("SELECT convert_from(value, 'UTF8') FROM meta WHERE name = 'lock_space'", &space), "");
  // A edits: it holds the lock, and its new text is written but not yet
  // committed when B reads the comment; it commits and lets go right after
  // B's read, before B asks who holds the lock.
  g_editor = &a;
  g_editor_key = space + ", " + std::to_string(doc);
  ASSERT_EQ(a.Exec("SELECT pg_advisory_lock(" + g_editor_key + ")"), "");
  ASSERT_EQ(a.Exec("BEGIN; UPDATE comments SET text = convert_to('second text', 'UTF8') WHERE doc = " +
                   std::to_string(doc)),
            "");
  g_after_comment_read = EditorStoresAndLetsGo;
  char text[100] = {};
  int rc = EngGetComment(doc, text, 1, sizeof text);
  g_after_comment_read = nullptr;
  ASSERT_EQ(g_editor_done, "");
  ASSERT_EQ(rc, 0) << EngGetLastError();
  EXPECT_STREQ(text, "second text");
  // B's edit goes over A's text.
  ASSERT_EQ(EngAddComment(doc, "second text, and more"), 0);
  ASSERT_EQ(EngCommit(), 0);
  char now[100] = {};
  ASSERT_EQ(EngGetComment(doc, now, 0, sizeof now), 0);
  EXPECT_STREQ(now, "second text, and more");
}

// Two processes give a dataset its identity at once (two moves out of it
// start together): both read that it has none; the first one stored is the
// dataset's, and the second takes it rather than failing.
TEST_F(ServerRacesTest, TwoProcessesGivingTheDatasetItsIdentityAgreeOnOne) {
  char id[kDatasetIdSize] = {};
  ASSERT_EQ(EngDatasetId(id, sizeof id, 0), -1);
  ASSERT_EQ(EngGetLastError(), kEngNotFound);

  OtherSession a(dir_);
  ASSERT_TRUE(a.ok());
  const std::string theirs = "00112233445566778899aabbccddeeff";
  ASSERT_EQ(a.Exec("BEGIN; INSERT INTO meta (name, value) VALUES ('id', convert_to('" + theirs +
                   "', 'UTF8'))"),
            "");
  int pid = EnginePid();
  int rc = 1;
  std::thread b([&] { rc = EngDatasetId(id, sizeof id, 1); });
  bool waited = a.SeesWaiting(pid);
  std::string done = a.Exec("COMMIT");
  b.join();
  ASSERT_TRUE(waited) << "the engine never waited for A";
  ASSERT_EQ(done, "");
  ASSERT_EQ(rc, 0) << EngGetLastError();
  EXPECT_EQ(std::string(id), theirs);
  // Nothing of the call was undone: the next writes go on as usual.
  Rec prof = Profile(9);
  EXPECT_EQ(EngInsert(kTabProfile, prof.data()), 0);
  EXPECT_EQ(EngCommit(), 0);
  EXPECT_EQ(EngDatasetId(id, sizeof id, 1), 0);
  EXPECT_EQ(std::string(id), theirs);
}

// A raw update (what QLAdmin load writes over a record it found) of a
// record that another process deletes between the update's read and its
// write: nothing is written, and the update says so rather than succeed.
TEST_F(ServerRacesTest, ARawUpdateOfARecordDeletedMeanwhileIsNotReportedAsDone) {
  const uint32_t doc = 12;
  Rec prof = Profile(doc);
  ASSERT_EQ(EngInsert(kTabProfile, prof.data()), 0);
  ASSERT_EQ(EngCommit(), 0);

  OtherSession a(dir_);
  ASSERT_TRUE(a.ok());
  ASSERT_EQ(a.Exec("BEGIN; DELETE FROM profiles WHERE id = " + std::to_string(doc)), "");
  Rec changed = prof;
  layout::PutText(changed.data(), layout::profile::kName, "loaded again");
  int pid = EnginePid();
  int rc = 1;
  std::thread b([&] { rc = EngRawUpdate(kTabProfile, changed.data()); });
  bool waited = a.SeesWaiting(pid);
  std::string done = a.Exec("COMMIT");
  b.join();
  ASSERT_TRUE(waited) << "the engine never waited for A";
  ASSERT_EQ(done, "");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  ASSERT_EQ(EngCommit(), 0);
  Rec read = Profile(doc);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, read.data()), -1);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM profiles"), 0);
}

class ServerIndexRaceTest : public StorageDatasetTest {
 protected:
  void SetUp() override {
    StorageDatasetTest::SetUp();
    if (qltest::TestServer().empty()) GTEST_SKIP() << "a group on dataset.db keeps every other writer out";
    ASSERT_TRUE(OnServer(dir_)) << "QL_TEST_POSTGRESQL is set, yet the dataset is in dataset.db";
  }

  // The hits of a search (its code negated when it failed).
  static std::vector<long> Search(const char* text) {
    int count = 0;
    uint32_t* list = nullptr;
    int rc = EngSearch(0, &count, 100, &list, text);
    if (rc != 0) return {rc};
    std::vector<long> hits(list, list + count);
    EngFreeSearch(&list);
    return hits;
  }
};

// Process A renames an indexed document while process B stores a new
// comment of it. B's entry must not be built from the name A is changing
// and written over the entry A stored: both edits are found afterwards.
TEST_F(ServerIndexRaceTest, TwoProcessesEditingOneIndexedDocumentLeaveAnEntryWithBothEdits) {
  namespace pr = layout::profile;
  const uint32_t doc = 7;
  AddDocument(doc, "MEMO", "alpha report", "plain text");
  ASSERT_EQ(EngIndexText(1, doc), 0);
  ASSERT_EQ(EngCommit(), 0);
  ASSERT_EQ(Search("(alpha)"), std::vector<long>{doc});
  ASSERT_EQ(EngCloseDataset(), 0);

  // A: renames the document in a group it keeps open, and builds its
  // entry (a search stores the group's index work), then waits for the
  // word to commit.
  int to_a[2], from_a[2];
  ASSERT_EQ(pipe(to_a), 0);
  ASSERT_EQ(pipe(from_a), 0);
  std::string dir = dir_;
  pid_t a = fork();
  if (a == 0) {
    close(to_a[1]);
    close(from_a[0]);
    auto step = [&]() -> int {
      if (EngOpenDataset(dir.c_str(), nullptr, nullptr, nullptr) != 0) return 1;
      if (EngBeginBatch() != 0) return 2;
      unsigned char p[pr::kSize], changed[pr::kSize];
      if (!ReadProfileRec(doc, p)) return 3;
      std::memcpy(changed, p, sizeof p);
      layout::PutText(changed, pr::kName, "giraffe report");
      if (QL_update(kTabProfile, p, changed) != 0) return 4;
      if (Search("(giraffe)") != std::vector<long>{doc}) return 5;
      return 0;
    };
    char rc = static_cast<char>(step());
    if (write(from_a[1], &rc, 1) != 1) _exit(10);
    char go = 0;
    if (read(to_a[0], &go, 1) != 1) _exit(11);
    _exit(EngEndBatch(1) == 0 && EngCloseDataset() == 0 ? 0 : 12);
  }
  close(to_a[0]);
  close(from_a[1]);
  char a_ready = 99;
  ASSERT_EQ(read(from_a[0], &a_ready, 1), 1);
  ASSERT_EQ(a_ready, 0) << "A could not rename the document";

  // B: a new comment of the same document, committed while A's group is
  // open: B's entry waits for A.
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0);
  int pid = dynamic_cast<PgBackend*>(TheStore())->ServerProcess();
  int rc = 1;
  std::thread b([&] {
    char one[1];
    rc = EngGetComment(doc, one, 1, 1) == 0 && EngAddComment(doc, "zebra crossing") == 0 ? EngCommit() : -1;
  });
  OtherSession watch(dir_);
  bool waited = watch.ok() && watch.SeesWaiting(pid);
  char go = 1;
  ASSERT_EQ(write(to_a[1], &go, 1), 1);
  b.join();
  int status = 0;
  waitpid(a, &status, 0);
  close(to_a[1]);
  close(from_a[0]);
  ASSERT_TRUE(waited) << "B never waited for A";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "A ended with " << status;
  ASSERT_EQ(rc, 0) << EngGetLastError();
  EXPECT_EQ(Search("(giraffe)"), std::vector<long>{doc});
  EXPECT_EQ(Search("(zebra)"), std::vector<long>{doc});
  EXPECT_EQ(Search("(alpha)"), std::vector<long>{});
}

}  // namespace
