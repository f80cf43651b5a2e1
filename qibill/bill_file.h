// The billing file while a run writes it: open with an exclusive lock that
// the run holds to its end (flock; another billing run, of this dataset or
// another, is refused rather than allowed to write between our lines), and
// appended only at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bill {

class BillFile {
 public:
  enum OpenResult { kOpened, kMissing, kLocked, kFailed };

  BillFile() = default;
  ~BillFile();
  BillFile(const BillFile&) = delete;
  BillFile& operator=(const BillFile&) = delete;

  // Opens path for writing, creating it when create (else kMissing when
  // there is none), and takes its lock without waiting (kLocked when another
  // process holds it). kFailed with the reason in *error.
  OpenResult Open(const std::string& path, bool create, std::string* error);
  // Its size in bytes, -1 on failure.
  int64_t Size(std::string* error);
  // Appends n bytes at the end. false with the reason.
  bool Append(const char* data, size_t n, std::string* error);
  // Cuts the file to size bytes.
  bool Truncate(int64_t size, std::string* error);
  // Makes what was written durable: the file, and its directory entry when
  // this run created it.
  bool Sync(std::string* error);
  // Releases the lock and closes.
  void Close();

 private:
  int fd_ = -1;
  bool created_ = false;
  std::string path_;
};

}  // namespace bill
