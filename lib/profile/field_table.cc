// The FieldTable and the routines that address profile fields by number.
#include "lib/profile/field_table.h"

#include <cstdlib>
#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"
#include "lib/profile/native_chars.h"
#include "lib/report/report.h"

// The table holds the addresses of these three pointers, not their values, so it can be constant
// while the buffers do not exist yet.
char* CommentBuffer = nullptr;
char* CompoundBuffer = nullptr;
char* PathBuffer = nullptr;

namespace {

namespace lp = layout::profile;

// No exclusion bits: such a field shares no bit with any mask and is therefore accepted by every
// program.
constexpr uint16_t kNone = 0;
constexpr uint16_t kVal = ValidateNone;

// Places are signed 16-bit, so an offset must stay below 32768; the negative value kSidePlace
// marks fields outside the record.
constexpr int16_t At(layout::Field f) { return static_cast<int16_t>(f.offset); }
// Puts the custom number in the low bits beside the class, so Custom(3) is 0x0803. Numbers must
// fit the seven bits of kFieldCustomMask.
constexpr uint16_t Custom(int n) { return static_cast<uint16_t>(CustomField | n); }
constexpr int16_t CustomAt(int n) { return At(lp::Custom(n)); }

constexpr uint16_t kCustomVal = ValidateCustom | BlankFromAllowed;

}  // namespace

// n, name, class, length, place, validation, side buffer, exclusion.
const FieldDescriptor FieldTable[kFieldCount + 1] = {
    {"creator", CodeField, 9, At(lp::kCreator), ValidateUser, nullptr, kNone},
    {"type", CodeField, 9, At(lp::kType), ValidateDocType, nullptr, kNone},
    {"author", CodeField, 9, At(lp::kAuthor), ValidateUser, nullptr, kNone},
    {"security", CodeField, 66, At(lp::kSecurity), ValidateSecurity, nullptr, kNone},
    {"application", CodeField, 9, At(lp::kApplication), ValidateApplication, nullptr, kNone},
    {"name", TextField, 71, At(lp::kName), kVal, nullptr, kNone},
    {"datecreated", DateField, 4, At(lp::kDateCreated), kVal, nullptr, kNone},
    {"daterevised", DateField, 4, At(lp::kDateRevised), kVal | BlankFromAllowed, nullptr, kNone},
    {"revisor", CodeField, 9, At(lp::kRevisor), ValidateUser | BlankFromAllowed, nullptr, kNone},
    {"environment", CodeField, 5, At(lp::kEnvironment), ValidateEnvironment, nullptr, kNone},
    {"status", CodeField, 2, At(lp::kStatus), ValidateStatus, nullptr, kNone},
    {"Custom01", Custom(1), 11, CustomAt(1), kCustomVal, nullptr, kNone},
    {"Custom02", Custom(2), 11, CustomAt(2), kCustomVal, nullptr, kNone},
    {"custom03", Custom(3), 11, CustomAt(3), kCustomVal, nullptr, kNone},
    {"custom04", Custom(4), 11, CustomAt(4), kCustomVal, nullptr, kNone},
    {"custom05", Custom(5), 11, CustomAt(5), kCustomVal, nullptr, kNone},
    {"custom06", Custom(6), 11, CustomAt(6), kCustomVal, nullptr, kNone},
    {"custom07", Custom(7), 11, CustomAt(7), kCustomVal, nullptr, kNone},
    {"custom08", Custom(8), 11, CustomAt(8), kCustomVal, nullptr, kNone},
    {"custom09", Custom(9), 11, CustomAt(9), kCustomVal, nullptr, kNone},
    {"custom10", Custom(10), 11, CustomAt(10), kCustomVal, nullptr, kNone},
    {"custom11", Custom(11), 11, CustomAt(11), kCustomVal, nullptr, kNone},
    {"custom12", Custom(12), 11, CustomAt(12), kCustomVal, nullptr, kNone},
    {"custom13", Custom(13), 11, CustomAt(13), kCustomVal, nullptr, kNone},
    {"custom14", Custom(14), 11, CustomAt(14), kCustomVal, nullptr, kNone},
    {"custom15", Custom(15), 11, CustomAt(15), kCustomVal, nullptr, kNone},
    {"custom16", Custom(16), 11, CustomAt(16), kCustomVal, nullptr, kNone},
    {"Comment", TextField, kCommentBufferSize, kSidePlace, kVal, &CommentBuffer, kNone},
    {"Location", TextField, 69, At(lp::kLocation), kVal, nullptr, NotForImport},
    {"File", TextField, 69, At(lp::kFile), kVal, nullptr, NotForImport},
    {"InUse", CodeField, 2, At(lp::kInUse), ValidateInUse, nullptr, NotForImport},
    {"homeDS", CodeField, 9, At(lp::kHomeDS), ValidateDataset, nullptr, NotForImport},
    {"Compound", TextField, kCompoundBufferSize, kSidePlace, kVal, &CompoundBuffer, NotForChange},
    {"path", TextField, kPathBufferSize, kSidePlace, kVal, &PathBuffer, NotForChange},
    {"ArcDir", TextField, 13, At(lp::kArcDir), kVal, nullptr, NotForChange},
    {"ArcDate", DateField, 4, At(lp::kArcDate), kVal, nullptr, NotForChange},
    {nullptr, 0, 0, 0, 0, nullptr, 0},
};

namespace {

// Also turns away index kFieldCount, the end entry of the table, whose name is null.
bool ValidField(int n) { return n >= 0 && n < kFieldCount; }

// Changes just A to Z, whatever the locale; bytes of non-ASCII characters pass unchanged.
int AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The difference test comes before the end test: if one string is shorter, its NUL differs
    // from the other's character and the loop stops there, so neither is read past its end.
    if (AsciiLower(static_cast<unsigned char>(*a)) != AsciiLower(static_cast<unsigned char>(*b)))
      return false;
    if (*a == '\0') return true;
  }
}

// Copies src into dst (size bytes), cut to size - 1 bytes, terminated.
void CopyCut(char* dst, size_t size, const char* src) {
  // With size 0, size - 1 would wrap to a huge count and there would be no room for the NUL.
  if (size == 0) return;
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

void AllocateSideBuffers() {
  // One pointer stands for all three, because they are set together below. Later calls return here
  // and keep the contents.
  if (CommentBuffer != nullptr) return;
  char* comment = static_cast<char*>(std::calloc(kCommentBufferSize, 1));
  char* compound = static_cast<char*>(std::calloc(kCompoundBufferSize, 1));
  char* pathBuf = static_cast<char*>(std::calloc(kPathBufferSize, 1));
  // Free whatever was obtained before giving up; free accepts the null pointers among them.
  if (comment == nullptr || compound == nullptr || pathBuf == nullptr) {
    std::free(comment);
    std::free(compound);
    std::free(pathBuf);
    FatalMsg(kExitNoMemory, StdErr, "Out of memory.  Can't Allocate QLPro buffers.\n");
  }
  // The shared pointers are set after all three allocations have succeeded, so they are either all
  // null or all usable.
  CommentBuffer = comment;
  CompoundBuffer = compound;
  PathBuffer = pathBuf;
}

// The name is matched first and the exclusion checked afterwards, so the user learns whether a
// field is unknown or merely refused. For example, "location" gives 28 with mask NotForChange, but
// -1 with NotForImport.
int FindField(const char* name, unsigned exclusionMask, Stream* msg) {
  for (int n = 0; n < kFieldCount; ++n) {
    if (!EqualsIgnoringAsciiCase(FieldTable[n].name, name)) continue;
    if (FieldTable[n].exclusion & exclusionMask) {
      FilePrintf(msg, "%s is not a valid field for this utility.\n", name);
      return -1;
    }
    return n;
  }
  FilePrintf(msg, "%s is not a valid field name.\n", name);
  return -1;
}

const char* FieldName(int n) { return ValidField(n) ? FieldTable[n].name : nullptr; }

int FieldLength(int n) { return ValidField(n) ? FieldTable[n].length : 0; }

// Masking removes the custom number before the class is compared: 0x0803 becomes 0x0800,
// CustomField.
int FieldValueKind(int n) {
  if (!ValidField(n)) return kValueUnknown;
  switch (FieldTable[n].type & kFieldClassMask) {
    case TextField: return kValueText;
    case CodeField: return kValueCode;
    case DateField: return kValueDate;
    case CustomField:
      // The table does not hold the kind of a custom field; it is looked up by custom number, 5
      // for custom05.
      return CustomFieldKind(FieldTable[n].type & kFieldCustomMask, nullptr, nullptr);
    default: return kValueUnknown;
  }
}

char* FieldAddress(int n, ProfileRecord* record) {
  if (!ValidField(n)) return nullptr;
  const FieldDescriptor& f = FieldTable[n];
  // Side buffers are handled before the null check on the record, since they need no record.
  // Allocation must precede reading the holder, which is null until then.
  if (f.side != nullptr) {
    AllocateSideBuffers();
    return *f.side;
  }
  if (record == nullptr) return nullptr;
  return reinterpret_cast<char*>(record->bytes + f.place);
}

// Casting const away is harmless here: the other overload only computes an address, and the result
// is const again.
const char* FieldAddress(int n, const ProfileRecord* record) {
  return FieldAddress(n, const_cast<ProfileRecord*>(record));
}

// Records a and b are handed on without being read, so whether they may be null is up to the
// routine. Mask 0 visits the whole table; NotForImport leaves out fields 28 to 31.
void ForEachField(unsigned mask, ProfileRecord* a, ProfileRecord* b, FieldRoutine routine,
                  void* context) {
  for (int n = 0; n < kFieldCount; ++n) {
    if (FieldTable[n].exclusion & mask) continue;
    routine(n, FieldTable[n].length, a, b, context);
  }
}

int PackField(ProfileRecord* record, int n, const char* text, Stream* err) {
  if (!ValidField(n)) {
    FilePrintf(err, "PackField() - Invalid DataType.\n");
    return kFailed;
  }
  const FieldDescriptor& f = FieldTable[n];
  // For a side-buffer field this is the buffer shared by all records, so storing Comment replaces
  // the text of the previous record. For other fields a null record would give a null target.
  char* target = FieldAddress(n, record);
  // Dates and custom values are read from a native copy of at most 80
  // characters of the text.
  char native[4 * 80 + 1];
  auto nativeCopy = [&]() {
    // The cut to 80 bytes comes before the conversion, which works in place and may lengthen the
    // text; the rest of the array leaves four bytes for each character.
    CopyCut(native, 81, text);
    ConvertText(kToNative, native, sizeof native);
  };
  switch (f.type & kFieldClassMask) {
    case TextField:
    case CodeField:
      // Clearing the whole field keeps the tail of a longer earlier value out of the record. The
      // text must not lie inside the field, or it would be erased before it is copied.
      std::memset(target, 0, f.length);
      CopyCut(target, f.length, text);
      return kDone;
    case DateField: {
      nativeCopy();
      // Parsing into a local keeps the stored date unchanged when the text is invalid. A blank
      // text parses successfully and stores 0.
      PackedDate d = 0;
      if (ParseDate(&d, native, DatasetDateFormat()) != kDone) {
        FilePrintf(err, "Invalid Date Format.  [%s]\n", native);
        return kFailed;
      }
      layout::PutU32(target, layout::Field{0, 4}, d);
      return kDone;
    }
    case CustomField:
      nativeCopy();
      return PackCustomValue(target, f.type & kFieldCustomMask, native, nullptr, err);
    default:
      FilePrintf(err, "PackField() - Invalid DataType.\n");
      return kFailed;
  }
}

int FormatFieldValue(char* out, size_t outSize, const ProfileRecord* record, int n, Stream* err) {
  if (outSize == 0) return kFailed;
  // Ending the text first means that the failure returns below leave an empty string, not old
  // contents.
  out[0] = '\0';
  // A side-buffer field has place -1, which would point before the record bytes, so it must be
  // refused before the address is computed.
  if (!ValidField(n) || FieldTable[n].side != nullptr) return kFailed;
  const FieldDescriptor& f = FieldTable[n];
  const char* value = reinterpret_cast<const char*>(record->bytes + f.place);
  switch (f.type & kFieldClassMask) {
    case TextField:
    case CodeField: {
      // The length in the table includes the NUL, so the count passed is one less: 70 for the
      // 71-byte name.
      NativeFromInternal(out, outSize, value, f.length - 1u);
      return kDone;
    }
    case DateField:
      FormatDate(layout::GetU32(value, layout::Field{0, 4}), DatasetDateFormat(), out, outSize);
      return kDone;
    case CustomField:
      return FormatCustomValue(out, outSize, f.type & kFieldCustomMask, value, nullptr, err);
    default:
      return kFailed;
  }
}
