// The column kinds of fixed records (text, code, letter, number, date and
// custom values) and the error text that names a line and a column.
#include <climits>
#include <cstring>

#include "admin/table_codec.h"
#include "qlwin/qlwin.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"

std::string CellError(int line, const std::string& column, const std::string& value,
                      const std::string& why) {
  std::string out = "line " + std::to_string(line) + ", column " + column + ": ";
  if (!value.empty()) out += "the value '" + value + "' ";
  return out + why;
}

namespace {

// Builds the load and dump pair behind text, code and letter columns. The lambdas capture the
// field and the flag by value, because the column outlives this call.
Column MakeText(const std::string& name, layout::Field f, bool code) {
  Column c;
  c.name = name;
  c.load = [f, code](const AdminContext&, const std::string& text, unsigned char* rec,
                     std::string* why) {
    // Most cells of a load are empty (a column the file does not have).
    if (text.empty()) {
      layout::PutText(rec, f, "");
      return true;
    }
    std::string internal;
    // The limit counts the terminating NUL, so a field of width 9 takes at most 8 characters.
    if (!ToInternal(text, f.width, &internal, why)) return false;
    // A code is normalised in place (it holds no NUL: ToInternal refuses one).
    if (code) EngNormalizeKey(internal.data());
    layout::PutText(rec, f, internal.c_str());
    return true;
  };
  c.dump = [f](const AdminContext&, const unsigned char* rec) {
    return ToNative(layout::FieldPtr(rec, f), f.width);
  };
  return c;
}

}  // namespace

Column TextColumn(const std::string& name, layout::Field f) { return MakeText(name, f, false); }
Column CodeColumn(const std::string& name, layout::Field f) { return MakeText(name, f, true); }

// Wraps the plain text load with a length check made after conversion, since the internal form is
// what gets stored. An empty value passes. If the conversion itself fails, the wrapped load
// converts again and reports the reason.
Column LetterColumn(const std::string& name, layout::Field f) {
  Column c = MakeText(name, f, false);
  auto text = c.load;
  c.load = [text](const AdminContext& ctx, const std::string& value, unsigned char* rec,
                     std::string* why) {
    std::string internal;
    if (ToInternal(value, value.size() + 1, &internal, why) && internal.size() > 1) {
      *why = "is not one character";
      return false;
    }
    return text(ctx, value, rec, why);
  };
  return c;
}

Column NumberColumn(const std::string& name, layout::Field f, bool required) {
  Column c;
  c.name = name;
  // The limit follows the field's width: 255 for one byte, 65535 for two, 4294967295 otherwise.
  // ParseUnsigned enforces it, which is why the narrowing casts below lose nothing.
  uint64_t max = f.width == 1 ? UINT8_MAX : f.width == 2 ? UINT16_MAX : UINT32_MAX;
  c.load = [f, max, required](const AdminContext&, const std::string& text, unsigned char* rec,
                              std::string* why) {
    // An empty cell in an optional column is stored as 0, and the dump then shows it as "0", not
    // as empty.
    uint64_t v = 0;
    if (text.empty() && required) {
      *why = "is required";
      return false;
    }
    if (!text.empty() && !ParseUnsigned(text, max, &v, why)) return false;
    if (f.width == 1) layout::PutU8(rec, f, static_cast<uint8_t>(v));
    else if (f.width == 2) layout::PutU16(rec, f, static_cast<uint16_t>(v));
    else layout::PutU32(rec, f, static_cast<uint32_t>(v));
    return true;
  };
  c.dump = [f](const AdminContext&, const unsigned char* rec) {
    uint32_t v = f.width == 1 ? layout::GetU8(rec, f)
                 : f.width == 2 ? layout::GetU16(rec, f) : layout::GetU32(rec, f);
    return std::to_string(v);
  };
  return c;
}

// Load and dump both use the date format and words of the open dataset, so a dumped date has to be
// loaded under the same format to be read the same way.
Column DateColumn(const std::string& name, layout::Field f) {
  Column c;
  c.name = name;
  c.load = [f](const AdminContext& ctx, const std::string& text, unsigned char* rec,
               std::string* why) {
    uint32_t d;
    if (!ParseDateText(text, ctx.DateFormat(), ctx.dateWords, &d, why)) return false;
    layout::PutU32(rec, f, d);
    return true;
  };
  c.dump = [f](const AdminContext& ctx, const unsigned char* rec) {
    return DateText(layout::GetU32(rec, f), ctx.DateFormat(), ctx.dateWords);
  };
  return c;
}

// Fills one custom value, whose type comes from the control record, so the same text can be stored
// differently in another dataset. The target must have room for kCustomValueSize bytes.
bool LoadCustomValue(const AdminContext& ctx, int n, const std::string& text, char* target,
                     std::string* why) {
  // Clearing first leaves no old bytes behind a short value, and makes an empty cell all zeros
  // whatever the field's type, even an unknown one.
  std::memset(target, 0, kCustomValueSize);
  if (text.empty()) return true;
  switch (CustomFieldKind(n, ctx.control, nullptr)) {
    case kCustomText: {
      std::string internal;
      if (!ToInternal(text, kCustomTextMax + 1, &internal, why)) return false;
      std::strcpy(target, internal.c_str());
      EngNormalizeKey(target);
      return true;
    }
    case kCustomNumber: {
      // A signed 32-bit decimal, all of it digits.
      size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
      uint64_t magnitude;
      // The magnitude may go one past INT32_MAX, to 2147483648, because -2147483648 is a valid
      // value; the check below refuses the same magnitude without a minus sign.
      if (!ParseUnsigned(text.substr(start), uint64_t{INT32_MAX} + 1, &magnitude, why)) return false;
      bool negative = text[0] == '-';
      if (!negative && magnitude > INT32_MAX) {
        *why = "is larger than " + std::to_string(INT32_MAX);
        return false;
      }
      // The negation is done in 64 bits, since 2147483648 does not fit an int32_t before its sign
      // is changed.
      int32_t v = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                           : static_cast<int32_t>(magnitude);
      layout::PutI32(target, layout::Field{0, 4}, v);
      return true;
    }
    case kCustomDate: {
      uint32_t d;
      if (!ParseDateText(text, ctx.DateFormat(), ctx.dateWords, &d, why)) return false;
      layout::PutU32(target, layout::Field{0, 4}, d);
      return true;
    }
    default:
      *why = "cannot be stored: custom field " + std::to_string(n) +
             " has no known type (QLAdmin set DIR custom" + (n < 10 ? "0" : "") +
             std::to_string(n) + ".type=text|number|date)";
      return false;
  }
}

// The counterpart of LoadCustomValue: it reads the bytes by the type now in the control record. A
// type it does not know gives an empty cell, where loading refuses any text that is not empty.
std::string DumpCustomValue(const AdminContext& ctx, int n, const char* stored) {
  switch (CustomFieldKind(n, ctx.control, nullptr)) {
    case kCustomText:
      return ToNative(stored, kCustomValueSize);
    case kCustomNumber: {
      int32_t v = layout::GetI32(stored, layout::Field{0, 4});
      // An empty cell was stored as zeros, so 0 is dumped as empty; a loaded "0" therefore comes
      // back as an empty cell too.
      return v == 0 ? std::string() : std::to_string(v);
    }
    case kCustomDate:
      return DateText(layout::GetU32(stored, layout::Field{0, 4}), ctx.DateFormat(), ctx.dateWords);
    default:
      return "";
  }
}
