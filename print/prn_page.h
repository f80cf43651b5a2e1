// The profile page of one document, laid out by the user's screen
// definition, printed on the run's output stream.
#pragma once

#include <string>

#include "lib/profile/profile_record.h"
#include "print/page_image.h"

// Builds the page of `profile` in `page` (cleared first): labels, the title
// line, the values and the descriptions of coded fields, at the positions
// of the run's screen definition. CheckAbort runs before each description.
void BuildPage(PageImage& page, const ProfileRecord& profile);

// BuildPage, then prints rows 0-23, an empty line and, with /add, rows
// 24-35, with CheckAbort before each row.
void PrnPage(const ProfileRecord& profile);

// The value text of print field 0..40 (internal), or "" when the field's
// condition does not hold.
std::string PrintFieldValue(int field, const ProfileRecord& profile);

// The description placed beside field `field` (internal), looked up in the
// tables of users, security groups, document types, applications and
// custom-field lookups; "" for fields without one or a code not found.
std::string FieldDescription(int field, const ProfileRecord& profile);
