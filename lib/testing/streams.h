// File streams whose text a test can read back.
#pragma once

#include <string>

#include "lib/console/stream.h"

namespace qltest {

// A file stream into `name` ("w+"), written directly (not held).
Stream* OpenTextStream(const std::string& name);
// What a stream made by OpenTextStream (or any "w+" file stream) holds so far.
std::string StreamText(Stream* s);

// OpenTextStream as an object: closed at its end.
class CapturedStream {
 public:
  explicit CapturedStream(const std::string& name) : stream_(OpenTextStream(name)) {}
  ~CapturedStream() { CloseStream(stream_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  Stream* get() const { return stream_; }
  operator Stream*() const { return stream_; }

  // Everything written so far.
  std::string Text() const { return StreamText(stream_); }
  // Everything written since the last Take, which empties the stream.
  std::string Take();

 private:
  Stream* stream_;
};

}  // namespace qltest
