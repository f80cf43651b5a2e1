// ProcessDocumentList over a range hands on the profiles its cursor read in
// batches, and gives the routine exactly what reading each one at its turn
// would: when another process changes, adds or deletes profiles of the
// batch being handed out, or the routine itself writes one of them, the
// rest of the batch is read again one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/console/console.h"
#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace lp = layout::profile;

ProfileRecord MakeProfile(DocNumber doc, const std::string& name) {
  ProfileRecord p{};
  SetProfileDocNumber(p, doc);
  layout::PutText(p.bytes, lp::kName, name.c_str());
  layout::PutText(p.bytes, lp::kStatus, "I");
  layout::PutText(p.bytes, lp::kInUse, "N");
  layout::PutU16(p.bytes, lp::kVersionNumber, 1);
  return p;
}

std::string Hex(const ProfileRecord& p) {
  std::string out;
  char b[3];
  for (unsigned char c : p.bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// What the routine saw; `at` runs before the routine returns for a document.
struct Seen {
  std::vector<DocNumber> docs;
  std::vector<std::string> names;
  std::vector<int> writes;  // result of the routine's own rewrite, when it rewrites
  bool rewrite = false;     // rewrite each document (name + " +"), as a change run does
  std::function<void(DocNumber)> at;
};

int Take(ProfileRecord* profile, void* context) {
  auto* seen = static_cast<Seen*>(context);
  DocNumber doc = ProfileDocNumber(*profile);
  seen->docs.push_back(doc);
  seen->names.push_back(ProfileText(*profile, lp::kName));
  if (seen->rewrite) {
    ProfileRecord changed = *profile;
    std::string name = std::string(ProfileText(*profile, lp::kName)) + " +";
    layout::PutText(changed.bytes, lp::kName, name.c_str());
    seen->writes.push_back(UpdateRecord(kTabProfile, profile->bytes, changed.bytes));
  }
  if (seen->at) seen->at(doc);
  return 0;
}

// The name the routine saw for doc ("" when it did not see it).
std::string NameSeen(const Seen& seen, DocNumber doc) {
  for (size_t i = 0; i < seen.docs.size(); ++i)
    if (seen.docs[i] == doc) return seen.names[i];
  return "";
}

// Profiles 1-300 but 65, "doc N".
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char control[layout::control::kSize];
    qltest::MakeControl(control, {});
    ds_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
    for (DocNumber d = 1; d <= 300; ++d) {
      if (d == 65) continue;
      ProfileRecord p = MakeProfile(d, "doc " + std::to_string(d));
      qltest::Insert(kTabProfile, p.bytes);
    }
    ASSERT_EQ(EngCommit(), 0);
  }

  int Walk(const char* range, Seen& seen) {
    const char* items[] = {range, nullptr};
    return ProcessDocumentList(items, Take, &seen, 0x0FD, "", err_);
  }

  // Another process (the sqlite3 shell) runs sql on the dataset.
  void Elsewhere(const std::string& sql) {
    std::string cmd = "sqlite3 -cmd '.timeout 20000' '" + ds_->path() + "/dataset.db' \"" + sql +
                      "\" 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
  }

  // Renames 60, deletes 70, adds 65, while the walk is at 50 (first batch).
  void ChangeTheBatchElsewhere(Seen& seen) {
    seen.at = [this](DocNumber doc) {
      if (doc != 50) return;
      // Commits what the routine wrote and gives up the read snapshot, as
      // the console does before it waits: the other process's writes
      // become visible to this one.
      ASSERT_EQ(EngCommit(), 0);
      Elsewhere("UPDATE profiles SET rec = X'" + Hex(MakeProfile(60, "changed elsewhere")) +
                "' WHERE id = 60; DELETE FROM profiles WHERE id = 70; "
                "INSERT INTO profiles(id, rec, k2, kf) VALUES (65, X'" +
                Hex(MakeProfile(65, "added elsewhere")) + "', 0, X'');");
    };
  }

  static std::vector<DocNumber> AllBut65And70() {
    std::vector<DocNumber> v;
    for (DocNumber d = 1; d <= 300; ++d)
      if (d != 65 && d != 70) v.push_back(d);
    return v;
  }

  qltest::ScratchDir dir_;
  std::unique_ptr<qltest::OpenTestDataset> ds_;
  qltest::CapturedStream err_{dir_ / "err"};
};

// Every later EngGetEqual fails: a batch of 100 is handed over whole from
// the one seek that started it, no profile is looked up again.
TEST_F(ReadAheadTest, ABatchIsHandedOnAsItsCursorReadIt) {
  qltest::ScopedFaults faults("EngGetEqual:2+:-1:-5");
  Seen seen;
  EXPECT_EQ(Walk("1-100", seen), 0);
  ASSERT_EQ(seen.docs.size(), 99u);
  EXPECT_EQ(NameSeen(seen, 42), "doc 42");
  EXPECT_EQ(err_.Take(), "");
}

TEST_F(ReadAheadTest, ChangesOfAnotherProcessAreSeenAsByReadingEachProfile) {
  Seen seen;
  ChangeTheBatchElsewhere(seen);
  EXPECT_EQ(Walk("1-300", seen), 0);
  EXPECT_EQ(seen.docs, AllBut65And70());  // 65 came after its batch was collected
  EXPECT_EQ(NameSeen(seen, 60), "changed elsewhere");
  EXPECT_EQ(NameSeen(seen, 59), "doc 59");
  EXPECT_EQ(NameSeen(seen, 72), "doc 72");
  EXPECT_EQ(err_.Take(),
            "Error reading profile for document 70.\n  Error: (-1, -101) Record not found\n");
}

// As a change run: each document rewritten over the record as read. The
// profile changed elsewhere is handed as it now is, so its rewrite is not
// refused as "changed by another user".
TEST_F(ReadAheadTest, ARewritingRoutineGetsWhatIsStoredNow) {
  Seen seen;
  seen.rewrite = true;
  ChangeTheBatchElsewhere(seen);
  EXPECT_EQ(Walk("1-300", seen), 0);
  EXPECT_EQ(seen.docs, AllBut65And70());
  EXPECT_EQ(seen.writes, std::vector<int>(seen.docs.size(), 0));
  EXPECT_EQ(NameSeen(seen, 60), "changed elsewhere");
  ASSERT_EQ(EngCommit(), 0);
  ProfileRecord p = MakeProfile(60, "");
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, p.bytes), 0);
  EXPECT_STREQ(ProfileText(p, lp::kName), "changed elsewhere +");
}

// The routine of 10 rewrites 20 (same batch) and 150 (the next one): both
// are handed as rewritten.
TEST_F(ReadAheadTest, AProfileTheRoutineWroteIsReadAgain) {
  Seen seen;
  seen.at = [](DocNumber doc) {
    if (doc != 10) return;
    for (DocNumber other : {20u, 150u}) {
      ProfileRecord p = MakeProfile(other, "");
      ASSERT_EQ(EngGetEqual(kTabProfile, 1, p.bytes), 0);
      ProfileRecord changed = p;
      layout::PutText(changed.bytes, lp::kName, "rewritten by 10");
      ASSERT_EQ(UpdateRecord(kTabProfile, p.bytes, changed.bytes), 0);
    }
  };
  EXPECT_EQ(Walk("1-300", seen), 0);
  ASSERT_EQ(seen.docs.size(), 299u);
  EXPECT_EQ(NameSeen(seen, 20), "rewritten by 10");
  EXPECT_EQ(NameSeen(seen, 150), "rewritten by 10");
  EXPECT_EQ(NameSeen(seen, 21), "doc 21");
  EXPECT_EQ(err_.Take(), "");
}

// A read that fails in the middle of a batch (the 150th step of the
// cursor): the documents read before it are handed over, then the range
// is reported and the walk goes no further.
TEST_F(ReadAheadTest, AReadThatFailsEndsTheRangeAfterTheDocumentsReadBeforeIt) {
  qltest::ScopedFaults faults("EngGetNext:150:-1:-107");
  Seen seen;
  EXPECT_NE(Walk("1-300", seen), 0);
  std::vector<DocNumber> before;
  for (DocNumber d = 1; d <= 151; ++d)
    if (d != 65) before.push_back(d);
  EXPECT_EQ(seen.docs, before);
  EXPECT_EQ(NameSeen(seen, 151), "doc 151");
  EXPECT_EQ(err_.Take(),
            "Error reading the profiles of range 1-300\n  Error: (-1, -107) I/O error\n");
}

// A group that the engine's timer could not commit (undone) stops a
// rewriting walk at the very next document, before it is handed over, as
// reading each profile did: the read-ahead sees the group go.
TEST_F(ReadAheadTest, AGroupTheTimerLostStopsTheWalkAtTheNextDocument) {
  std::string path = ds_->path();
  ds_.reset();  // the child opens the dataset itself
  auto r = qltest::RunChild([&] {
    static char data[kDatasetPathSize], strs[kDatasetPathSize];
    std::snprintf(data, sizeof data, "%s", path.c_str());
    std::snprintf(strs, sizeof strs, "%s", qltest::StringsFile().c_str());
    static bool open = false;
    ConnectDataset("/nowhere/QLChgPro", data, strs, nullptr, &open, nullptr);
    if (EngSetSetting("group_ms", "20") != 0) ExitProgram(61);
    setenv("QL_FAULT", "CommitGroup:1:-1:-107", 1);
    EngFaultReset();
    static Seen seen;
    seen.rewrite = true;
    seen.at = [](DocNumber doc) {
      if (doc == 150) usleep(300 * 1000);  // the timer commits docs 101-150, and fails
      if (doc == 151) ExitProgram(62);     // handed over: not reached
    };
    const char* items[] = {"101-300", nullptr};
    ProcessDocumentList(items, Take, &seen, 0x0FD, "", StdErr);
    ExitProgram(63);  // not reached
  });
  EXPECT_EQ(r.code, 7) << r.output;
  EXPECT_TRUE(r.Has("Error committing changes to the dataset.\n  Error: (-1, -107) I/O error\n"
                    "Program aborted."))
      << r.output;
}

}  // namespace
