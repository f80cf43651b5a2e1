#include "lib/replace/entry_text.h"

#include <cstring>
#include <string>

#include "lib/console/console.h"
#include "lib/charset/utf8.h"
#include "lib/engine/charset.h"

EntryText StoreEntryText(char* out, std::size_t capacity, const char* native) {
  if (capacity == 0) return EntryText::kTooLong;
  out[0] = '\0';
  std::size_t length = std::strlen(native);
  // To internal a text never grows; back to native a character takes at
  // most four bytes.
  std::string internal(native, length + 1);
  ConvertText(kToInternal, internal.data(), internal.size());
  std::size_t internalLength = std::strlen(internal.c_str());
  std::string back(4 * internalLength + 1, '\0');
  std::memcpy(back.data(), internal.c_str(), internalLength + 1);
  ConvertText(kToNative, back.data(), back.size());
  if (std::strcmp(back.c_str(), native) != 0) return EntryText::kNoInternalForm;
  if (internalLength > capacity - 1) return EntryText::kTooLong;
  std::memcpy(out, internal.c_str(), internalLength + 1);
  std::memset(out + internalLength, 0, capacity - internalLength);
  return EntryText::kStored;
}

bool StoreEntryTextMsg(char* out, std::size_t capacity, const char* native, Stream* msg) {
  switch (StoreEntryText(out, capacity, native)) {
    case EntryText::kStored:
      return true;
    case EntryText::kTooLong:
      // The start of the text names it; the whole of it would wrap the line.
      FilePrintf(msg, "Value longer than %d characters: %s...\n", static_cast<int>(capacity - 1),
                 std::string(native, Utf8PrefixOfChars(native, 20)).c_str());
      return false;
    case EntryText::kNoInternalForm:
      FilePrintf(msg, "Value holds a character that cannot be stored: %s\n", native);
      return false;
  }
  return false;
}
