// One line of the billing file per activity record:
//   time,user,document,client,matter,activity
// time in ISO 8601 UTC (2026-12-24T10:00:00Z); user and activity from the
// record, client and matter from the document's custom fields (empty when
// the document no longer exists), all converted to the native character
// set; a value holding a comma, a double quote or a line end is quoted, its
// quotes doubled.
#pragma once

#include <cstdint>
#include <string>

namespace bill {

constexpr const char* kHeader = "time,user,document,client,matter,activity\n";

// How a custom field's 11 stored bytes read: text (up to 10 characters),
// number (signed 32-bit, 0 = empty), date (year << 16 | month << 8 | day,
// 0 = empty, written as 2026-12-24), none (always empty).
enum class CustomKind { kText, kNumber, kDate, kNone };

struct Columns {
  int client = 1;  // custom field numbers 1..16
  int matter = 2;
  CustomKind client_kind = CustomKind::kText;
  CustomKind matter_kind = CustomKind::kText;
};

// Appends "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970 (UTC).
void AppendIsoTime(std::string* out, uint32_t seconds);
// Appends a native text as one CSV field, quoted when it needs to be.
void AppendCsvField(std::string* out, const char* text, size_t length);
// Appends the line of a 48-byte activity record; profile is the document's
// 573-byte record, or null when it does not exist.
void AppendBillLine(std::string* out, const unsigned char* activity,
                    const unsigned char* profile, const Columns& columns);

}  // namespace bill
