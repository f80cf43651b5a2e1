/*
 * Hands out the front name first, moving it out before its node is popped.
 */
#include "lib/docfiles/copied_file_list.h"

bool CopiedFileList::Take(std::string* out) {
  if (names_.empty()) return false;
  *out = std::move(names_.front());
  names_.pop_front();
  return true;
}
