/*
 * Turns a profile record and a stored file into UTF-8 strings for an index entry.
 * ProfileTextColumns fills columns by position, so its order must match kTextColumns; it leaves
 * the comment and text columns alone. PlainFileText yields the file's text separately.
 */
#include "qlwin/textindex_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "qlwin/layout/profile.h"
#include "qlwin/storage_session.h"

std::string IndexText(const char* internal, size_t len) {
  return Cp1252ToUtf8(std::string_view(internal, len), kReplacementCharacter);
}

void ProfileTextColumns(const void* p, TextColumns* cols) {
  namespace pr = layout::profile;
  auto text = [p](layout::Field f) {
    return IndexText(layout::FieldPtr(p, f), layout::TextLen(p, f));
  };
  (*cols)[0] = text(pr::kName);
  (*cols)[1] = text(pr::kAuthor);
  (*cols)[2] = text(pr::kType);
  (*cols)[3] = text(pr::kApplication);
  // Custom field n goes to index n + 3, so field 1 lands at 4; a non-text field clears its column.
  for (int n = 1; n <= pr::kCustomCount; ++n) {
    layout::Field f = pr::Custom(n);
    (*cols)[kTextCustomFirst + n - 1] =
        StorageCustomIsText(n, layout::FieldPtr(p, f)) ? text(f) : std::string();
  }
}

std::string PlainFileText(const std::string& path) {
  int fd = -1, rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root || root->OpenStoredFile(path, &fd) != 0) return {};
  std::string data;
  char buf[65536];
  while (data.size() < kIndexedFileLimit) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (std::memchr(buf, 0, static_cast<size_t>(n))) {
      close(fd);
      return {};
    }
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // Short reads can let the last append overshoot the limit.
  if (data.size() > kIndexedFileLimit) data.resize(kIndexedFileLimit);
  // A cut may split a UTF-8 character: drop an incomplete tail before judging.
  std::string_view view(data);
  bool valid = IsValidUtf8(view);
  // Three bytes suffice, since a UTF-8 character has at most four.
  for (int k = 0; k < 3 && !valid && !view.empty(); ++k) {
    view.remove_suffix(1);
    valid = IsValidUtf8(view);
  }
  // A file of the single byte FC is trimmed to nothing, so the untrimmed data is converted below,
  // giving ü.
  if (!view.empty() && valid) return std::string(view);
  return Cp1252ToUtf8(data, kReplacementCharacter);
}
