// The file a load reads. Rows are read once, in order, through Stream(); a
// table may also have one column of it read again from the start
// (ScanColumn), before or while the rows are loaded: the profiles find the
// highest document number a file gives before they number the rows that
// give none, and tell a number repeated in the file from one the dataset
// holds. So the file must be readable more than once: a regular file is
// read by name (or as standard input); any other standard input (a pipe) is
// first copied into an unlinked temporary file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

class LoadInput {
 public:
  LoadInput();
  ~LoadInput();
  LoadInput(const LoadInput&) = delete;
  LoadInput& operator=(const LoadInput&) = delete;

  // Opens `name` ("-": standard input). 0, or 200 with *error.
  int Open(const std::string& name, std::string* error);
  // The file from its start, read once.
  std::istream& Stream() { return stream_; }
  // Reads the file again from its start, without moving Stream(): for every
  // row after the header, visit(line the row starts on, the text of its
  // field `column` (0-based; unquoted, "" when the row has fewer fields)).
  // Empty lines are no rows. Stops when visit returns false. The file is
  // taken as well-formed: where it is not, the load's own read of the rows
  // refuses it.
  void ScanColumn(size_t column, const std::function<bool(int, std::string_view)>& visit) const;

 private:
  class Buffer;
  int fd_ = -1;
  off_t start_ = 0;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
};
