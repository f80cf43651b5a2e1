// Real datasets for tests, made through the engine (no mocks): control
// record fields, strings files, users, codes, and datasets opened through
// the dataset connection.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "lib/testing/scratch.h"

namespace qltest {

// The strings file of the source tree (QL_SOURCE_DIR, else found from this
// file's place in it).
std::string StringsFile();

// The connection string of the private PostgreSQL server that the tests'
// datasets are made on (QL_TEST_POSTGRESQL: a connection string, or @FILE
// naming a file that holds one; tests/pg/server.bash writes it), or "" when
// they are made in dataset.db.
std::string TestServer();
// Creates a dataset in dir as every test's dataset is made: on the test
// server when there is one, else in dataset.db. The engine's result.
int CreateDataset(const std::string& dir, const void* control);
// A test that reaches into dataset.db itself (a second SQLite connection,
// the sqlite3 shell) skips on the server with this reason.
inline constexpr const char* kNeedsSqliteFile = "reaches into dataset.db itself";

// A small strings file's text (UTF-8 here; the engine keeps it internal).
extern const char* const kTestStrings;

// Control record fields of a test dataset.
struct ControlFields {
  const char* code = "HOME";
  const char* dateFormat = "0MM/DD/YY";
  const char* securityMode = "Y";
  const char* versionsFlag = "Y";
};
// Fills the 395-byte control record from the fields (the rest zero).
void MakeControl(unsigned char* control, const ControlFields& fields);

// A dataset in dir/ds with a control record (code DEMO, 0MM/DD/YY), the
// user JONES with screen MAIN and the user LOST whose screen does not
// exist, the screen MAIN, and profiles 100 and 101; plus the strings file
// dir/QUILLON.CTX (kTestStrings). Leaves no dataset open.
void MakeDataset(const ScratchDir& dir);
// Opens the dataset made by MakeDataset(dir) without a user; the engine's result.
int OpenMadeDataset(const ScratchDir& dir);

// A dataset created in dir/ds with `control`, opened through OpenDataset
// (so that ReadControl and GetStr work) with the source tree's strings
// file; closed by the destructor.
class OpenTestDataset {
 public:
  OpenTestDataset(const ScratchDir& dir, const unsigned char* control);
  ~OpenTestDataset();
  OpenTestDataset(const OpenTestDataset&) = delete;
  OpenTestDataset& operator=(const OpenTestDataset&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_, strings_;
  bool open_ = false;
};

// Inserts a record into a table of the open dataset; aborts the test
// program when it fails.
void Insert(int table, const void* record);
// Inserts a user with the given code, screen and work list entries.
void AddUser(const char* code, std::initializer_list<uint32_t> workList = {},
             const char* screen = "");
// A record with only its code set at byte 0 (applications, document types,
// security groups, screen access codes), code field `width` bytes.
void AddCode(int table, const char* code, uint16_t width = 9);

}  // namespace qltest
