// Test helpers for the profile and document-list tests: a real dataset in a
// scratch directory, opened through the dataset connection with the
// product's strings file, and a file stream whose text can be read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/connection_test_support.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace proftest {

namespace fs = std::filesystem;

// The strings file of the source tree (QL_SOURCE_DIR, else found from this
// file's place in it).
inline std::string StringsFile() {
  const char* src = std::getenv("QL_SOURCE_DIR");
  fs::path root = src != nullptr ? fs::path(src) : fs::path(__FILE__).parent_path() / "../..";
  return (root / "data/QUILLON.CTX").string();
}

// Scratch directories and file writing are the connection tests' helpers.
using conntest::ScratchDir;
using conntest::WriteFile;

// A control record with the dataset code, date format and security mode.
struct ControlFields {
  const char* code = "HOME";
  const char* dateFormat = "0MM/DD/YY";
  const char* securityMode = "Y";
};

inline void MakeControl(unsigned char* control, const ControlFields& fields) {
  std::memset(control, 0, layout::control::kSize);
  layout::PutText(control, layout::control::kSecurityMode, fields.securityMode);
  layout::PutText(control, layout::control::kDatasetCode, fields.code);
  layout::PutText(control, layout::control::kDateFormat, fields.dateFormat);
  layout::PutText(control, layout::control::kVersionsFlag, "Y");
}

// A dataset created in dir/ds with `control`, opened through OpenDataset
// (so that ReadControl and GetStr work); closed by the destructor.
class OpenTestDataset {
 public:
  OpenTestDataset(const ScratchDir& dir, const unsigned char* control) {
    path_ = dir / "ds";
    strings_ = StringsFile();
    if (EngCreateDataset(path_.c_str(), control) != 0) std::abort();
    if (OpenDataset(path_.c_str(), &open_, strings_.c_str(), nullptr, nullptr, kHowReport,
                    StdErr) != 0) {
      std::abort();
    }
  }
  ~OpenTestDataset() { CloseDataset(&open_, kHowReport, StdErr); }
  OpenTestDataset(const OpenTestDataset&) = delete;
  OpenTestDataset& operator=(const OpenTestDataset&) = delete;

 private:
  std::string path_, strings_;
  bool open_ = false;
};

// A file stream in dir whose text can be read back.
class CapturedStream {
 public:
  explicit CapturedStream(const std::string& name)
      : stream_(StreamFromFile(std::fopen(name.c_str(), "w+"), name.c_str())) {}
  ~CapturedStream() { CloseStream(stream_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  Stream* get() const { return stream_; }
  operator Stream*() const { return stream_; }

  // Everything written since the last Take, which empties the stream.
  std::string Take() {
    std::FILE* f = StreamFile(stream_);
    std::fflush(f);
    long end = std::ftell(f);
    std::rewind(f);
    std::string text(static_cast<size_t>(end), '\0');
    size_t got = std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) std::abort();
    return text;
  }

 private:
  Stream* stream_;
};

// Inserts a record into a table; aborts the test program when it fails.
inline void Insert(int table, const void* record) {
  if (EngInsert(table, record) != 0) std::abort();
}

// Inserts a user with the given code (and work list entries).
inline void AddUser(const char* code, std::initializer_list<uint32_t> workList = {}) {
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, code);
  int i = 0;
  for (uint32_t doc : workList) layout::PutU32(user, layout::user::WorkList(i++), doc);
  Insert(kTabUser, user);
}

// A record with only its code set at byte 0 (applications, document types,
// security groups, screen access codes).
inline void AddCode(int table, size_t size, const char* code, uint16_t width = 9) {
  unsigned char record[1024] = {};
  layout::PutText(record, layout::Field{0, width}, code);
  (void)size;
  Insert(table, record);
}

}  // namespace proftest
