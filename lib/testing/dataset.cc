/*
 * Builds datasets through the engine from zeroed byte buffers whose fields are set by the layout
 * helpers. CreateDataset chooses between the server and the local file by what TestServer returns,
 * and both MakeDataset and OpenTestDataset create through it. MakeDataset fills in fixed records
 * and closes again, leaving OpenMadeDataset to reopen the result; OpenTestDataset holds its
 * dataset open for its own lifetime. Insert, AddUser and AddCode need a dataset to be open
 * already.
 */
#include "lib/testing/dataset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace qltest {

namespace fs = std::filesystem;

std::string StringsFile() {
  const char* src = std::getenv("QL_SOURCE_DIR");
  // Without the variable, the root is two levels above this file's directory, lib/testing.
  fs::path root = src != nullptr ? fs::path(src) : fs::path(__FILE__).parent_path() / "../..";
  return (root / "data/QUILLON.CTX").string();
}

std::string TestServer() {
  const char* v = std::getenv("QL_TEST_POSTGRESQL");
  if (v == nullptr || *v == '\0') return std::string();
  if (*v != '@') return v;
  // Skips the '@' to get the file name; the line ends are stripped below so that they don't become
  // part of the connection string.
  std::string text = ReadFile(v + 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Aborts instead of returning "", which CreateDataset would take to mean that no server is
  // wanted and so make the dataset locally.
  if (text.empty()) {
    std::fprintf(stderr, "QL_TEST_POSTGRESQL names %s, which holds no connection string: "
                         "the private server did not start\n", v + 1);
    std::abort();
  }
  return text;
}

int CreateDataset(const std::string& dir, const void* control) {
  std::string server = TestServer();
  if (server.empty()) return EngCreateDataset(dir.c_str(), control);
  return EngCreateServerDataset(dir.c_str(), control, server.c_str());
}

// One number, a tab and the text per line; 7 and 8 hold two-byte UTF-8 letters, and 9 has an empty
// text.
const char* const kTestStrings =
    "# test strings\n"
    "1\tDocument Number\n"
    "5\tDocument Type\n"
    "7\tM\xC3\xBCller\n"
    "8\tcaf\xC3\xA9 au lait\n"
    "9\t\n"
    "3630\tY\n"
    "3659\tI\n"
    "3680\tJan\n";

void MakeControl(unsigned char* control, const ControlFields& fields) {
  namespace lc = layout::control;
  // Clears the whole record first, so bytes outside the four fields don't carry over what the
  // caller's buffer held.
  std::memset(control, 0, lc::kSize);
  layout::PutText(control, lc::kSecurityMode, fields.securityMode);
  layout::PutText(control, lc::kDatasetCode, fields.code);
  layout::PutText(control, lc::kDateFormat, fields.dateFormat);
  layout::PutText(control, lc::kVersionsFlag, fields.versionsFlag);
}

void MakeDataset(const ScratchDir& dir) {
  WriteFile(dir / "QUILLON.CTX", kTestStrings);
  std::string ds = dir / "ds";
  unsigned char control[layout::control::kSize];
  MakeControl(control, {.code = "DEMO", .securityMode = "N"});
  if (CreateDataset(ds, control) != 0) std::abort();
  if (EngOpenDataset(ds.c_str(), (dir / "QUILLON.CTX").c_str(), nullptr, nullptr) != 0) {
    std::abort();
  }
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, "JONES");
  layout::PutText(user, layout::user::kFullName, "Ann Jones");
  layout::PutText(user, layout::user::kScreen, "MAIN");
  EngRawInsert(kTabUser, user);
  // The buffer is reused: without clearing it, LOST would keep the full name "Ann Jones".
  std::memset(user, 0, sizeof user);
  layout::PutText(user, layout::user::kCode, "LOST");
  layout::PutText(user, layout::user::kScreen, "NOSUCH");
  EngRawInsert(kTabUser, user);
  unsigned char screen[layout::screen::kSize] = {};
  layout::PutText(screen, layout::screen::kCode, "MAIN");
  screen[layout::screen::kLayoutTable.offset] = 7;  // a mark to recognise it by
  EngRawInsert(kTabScreen, screen);
  for (uint32_t doc : {100u, 101u}) {
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, doc);
    layout::PutText(profile, layout::profile::kName, doc == 100 ? "First" : "Second");
    EngRawInsert(kTabProfile, profile);
  }
  EngCloseDataset();
}

int OpenMadeDataset(const ScratchDir& dir) {
  return EngOpenDataset((dir / "ds").c_str(), (dir / "QUILLON.CTX").c_str(), nullptr, nullptr);
}

OpenTestDataset::OpenTestDataset(const ScratchDir& dir, const unsigned char* control) {
  path_ = dir / "ds";
  strings_ = StringsFile();
  if (CreateDataset(path_, control) != 0) std::abort();
  // open_ is handed over by address here and again to CloseDataset in the destructor, so the two
  // calls share one open state.
  if (OpenDataset(path_.c_str(), &open_, strings_.c_str(), nullptr, nullptr, kHowReport,
                  StdErr) != 0) {
    std::abort();
  }
}

OpenTestDataset::~OpenTestDataset() { CloseDataset(&open_, kHowReport, StdErr); }

void Insert(int table, const void* record) {
  if (EngInsert(table, record) != 0) std::abort();
}

void AddUser(const char* code, std::initializer_list<uint32_t> workList, const char* screen) {
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, code);
  layout::PutText(user, layout::user::kScreen, screen);
  int i = 0;
  // Entries fill the slots from 0 in list order: {100, 101} sets slots 0 and 1 and leaves the
  // others zero.
  for (uint32_t doc : workList) layout::PutU32(user, layout::user::WorkList(i++), doc);
  Insert(kTabUser, user);
}

void AddCode(int table, const char* code, uint16_t width) {
  // Insert gets no length, so this buffer has to be at least as long as a record of the table.
  unsigned char record[1024] = {};
  layout::PutText(record, layout::Field{0, width}, code);
  Insert(table, record);
}

}  // namespace qltest
