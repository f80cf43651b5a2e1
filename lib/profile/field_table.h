// The named profile fields: the 36-entry FieldTable that the change and
// import programs address by name, with field classes, value kinds,
// validation kinds and the side buffers (Comment, Compound, path) that live
// outside the record and are shared by all records.
#pragma once

#include <cstddef>
#include <cstdint>
#include "lib/console/stream.h"

#include "lib/profile/profile_record.h"

// Class codes in bits 8-14 of a field's type word (custom number in 0-6).
constexpr uint16_t TextField = 0x0100, CodeField = 0x0200, DateField = 0x0400,
                   CustomField = 0x0800;
constexpr uint16_t kFieldClassMask = 0x7F00, kFieldCustomMask = 0x007F;

// Value kinds (FieldValueKind, CustomFieldKind). A code field and a custom
// text field share kind 1.
constexpr int kValueUnknown = 0, kValueCode = 1, kValueNumber = 2,
              kValueDate = 3, kValueText = 128;
constexpr int kCustomText = 1, kCustomNumber = 2, kCustomDate = 3;

// ValidationKind in bits 0-11 of the validation word.
constexpr uint16_t ValidateUser = 0x002, ValidateApplication = 0x003,
                   ValidateDocType = 0x004, ValidateCustom = 0x005,
                   ValidateSecurity = 0x008, ValidateDataset = 0x010,
                   ValidateNone = 0x200, ValidateEnvironment = 0x201,
                   ValidateInUse = 0x202, ValidateStatus = 0x203;
constexpr uint16_t kValidationKindMask = 0x0FFF;
constexpr uint16_t BlankFromAllowed = 0x1000;

// Exclusion word bits: the field is refused by that program.
constexpr uint16_t NotForChange = 1, NotForImport = 2;

// Side buffers: not part of ProfileRecord; allocated together (zero-filled)
// by the first FieldAddress of any side-buffer field, kept for the life of
// the program and shared by every record.
constexpr size_t kCommentBufferSize = 3000, kCompoundBufferSize = 140, kPathBufferSize = 140;
constexpr int16_t kSidePlace = -1;  // place of a side-buffer field

struct FieldDescriptor {
  const char* name;        // spelled as tabled; matched ignoring ASCII case
  uint16_t type;           // class | custom number
  uint16_t length;         // bytes, including the NUL of text fields
  int16_t place;           // byte offset in ProfileRecord, or kSidePlace
  uint16_t validation;     // ValidationKind | BlankFromAllowed
  char* const* side;       // holder of the side buffer, else nullptr
  uint16_t exclusion;      // NotForChange | NotForImport
};

constexpr int kFieldCount = 36;
// Index = field number. Ended by an all-zero entry (length 0).
extern const FieldDescriptor FieldTable[kFieldCount + 1];

// Field numbers of the table, for callers that name a field directly.
enum FieldNumber : int {
  FN_CREATOR = 0, FN_TYPE, FN_AUTHOR, FN_SECURITY, FN_APPLICATION, FN_NAME,
  FN_DATECREATED, FN_DATEREVISED, FN_REVISOR, FN_ENVIRONMENT, FN_STATUS,
  FN_CUSTOM01 = 11, FN_CUSTOM16 = 26, FN_COMMENT = 27, FN_LOCATION, FN_FILE,
  FN_INUSE, FN_HOMEDS, FN_COMPOUND, FN_PATH, FN_ARCDIR, FN_ARCDATE
};

// Holders of the three side buffers of the fields Comment, Compound and path
// (nullptr until the first FieldAddress of a side-buffer field, or
// AllocateSideBuffers).
extern char* CommentBuffer;   // kCommentBufferSize bytes
extern char* CompoundBuffer;  // kCompoundBufferSize bytes
extern char* PathBuffer;      // kPathBufferSize bytes
// Allocates the three side buffers if they do not exist. Out of memory ends
// the program (FatalMsg, exit code 4, "Out of memory.  Can't Allocate QLPro
// buffers.\n").
void AllocateSideBuffers();

// First entry whose name equals `name` ignoring ASCII case. No entry:
// "%s is not a valid field name.\n" on `msg`; an entry whose exclusion word
// shares a bit with `exclusionMask`: "%s is not a valid field for this
// utility.\n". Both give -1 (no message when msg is null).
int FindField(const char* name, unsigned exclusionMask, Stream* msg);

// Table values of field n (0..35); nullptr / 0 for other numbers.
const char* FieldName(int n);
int FieldLength(int n);
// text 128, code 1, date 3, custom: CustomFieldKind (1, 2, 3 or 0); else 0.
int FieldValueKind(int n);

// Address of field n in `record`, or of its side buffer (allocating the side
// buffers on first use; `record` may then be null). nullptr for n outside
// the table.
char* FieldAddress(int n, ProfileRecord* record);
const char* FieldAddress(int n, const ProfileRecord* record);

// For each entry in table order whose exclusion word shares no bit with
// `mask`: routine(n, FieldLength(n), a, b, context).
using FieldRoutine = void (*)(int n, int length, ProfileRecord* a,
                              ProfileRecord* b, void* context);
void ForEachField(unsigned mask, ProfileRecord* a, ProfileRecord* b,
                  FieldRoutine routine, void* context = nullptr);

// Stores the internal `text` into field n of `record` (import):
// text and code fields: copied, cut to FieldLength(n) - 1 characters;
// date: first 80 characters to native, ParseDate with the dataset's
// DateFormat; failure "Invalid Date Format.  [%s]\n" (native) and 200;
// custom: first 80 characters to native, PackCustomValue;
// other classes "PackField() - Invalid DataType.\n" and 200. Else 0.
int PackField(ProfileRecord* record, int n, const char* text, Stream* err);

// Renders field n of `record` in the native character set into `out`
// (outSize bytes, cut at a character boundary): text/code fields converted
// copy; dates FormatDate; custom FormatCustomValue. Side-buffer fields and
// other classes give 200 and an empty text; else 0. Callers pass at least
// 82 bytes; a longer buffer keeps non-ASCII values whole.
int FormatFieldValue(char* out, size_t outSize, const ProfileRecord* record,
                     int n, Stream* err);

// Comment of `doc` into `buffer` (EngGetComment with mode 1 = edit lock, 0 =
// read). Failure: " Error getting comment for profile %lu." and the engine
// error text on `err`, buffer zero-filled, 200.
int GetProfileComment(DocNumber doc, int mode, char* buffer, int size,
                      Stream* err);

// Native Location, a "/" unless it already ends in one (an empty Location
// stays empty: the current directory), native File; cut to
// outSize - 1 bytes at a character boundary.
void JoinDocPath(char* out, size_t outSize, const char* location,
                 const char* file);
