// The names of the version files copied during one UpdPro call, so that a
// later failure can delete the copies and a success can delete the
// originals. Names are added at the front and taken from the front.
#pragma once

#include <forward_list>
#include <string>

class CopiedFileList {
 public:
  void Add(const char* name) { names_.emplace_front(name); }
  bool Empty() const { return names_.empty(); }
  // Removes the front name into *out; false when the list is empty.
  bool Take(std::string* out);
  void Clear() { names_.clear(); }
  // Names front to back (for callers that must not consume the list).
  const std::forward_list<std::string>& Names() const { return names_; }

 private:
  std::forward_list<std::string> names_;
};
