// Everything the programs need about profiles: record, fields, dates,
// custom fields and code checks.
#pragma once

#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"
#include "lib/profile/profile_record.h"
#include "lib/profile/validate.h"
