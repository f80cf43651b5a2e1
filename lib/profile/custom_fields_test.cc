// Custom fields on a real dataset: kinds from type letters, aliases,
// qualifiers, required and validated fields, packing and formatting.
#include "lib/profile/custom_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <filesystem>
#include <cstdio>

#include "qlwin/layout/custom_lookup.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/profile/validate.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace lc = layout::control;
namespace lcl = layout::custom_lookup;
using qltest::CapturedStream;
using qltest::ScratchDir;

// Custom fields: 1 text validated, 2 number, 3 date, 4 text validated and
// qualified by 1, 5 an alias of 4, 6 text required, 7 an unknown letter,
// 8 number validated, 9 date required.
void DefineCustomFields(unsigned char* control) {
  // The letter at index n - 1 belongs to field n, so defining another field means extending both
  // this string and the loop bound.
  const char letters[] = "TNDTTTXND";
  for (int n = 1; n <= 9; ++n) layout::PutU8(control, lc::CustomType(n), letters[n - 1]);
  layout::PutU8(control, lc::Qualifier(4), 1);
  layout::PutU8(control, lc::Alias(5), 4);
  // Bit n - 1 stands for field n: bits 0, 3 and 7 mark fields 1, 4 and 8, and bits 5 and 8 in the
  // next mask mark fields 6 and 9.
  layout::PutU32(control, lc::kValidatedMask, (1u << 0) | (1u << 3) | (1u << 7));
  layout::PutU32(control, lc::kRequiredMask, (1u << 5) | (1u << 8));
}

void AddLookup(int field, const char* value, const char* qualifier) {
  // Zeroed first, so the bytes behind short texts and the parts not set here are zero in the
  // inserted record.
  unsigned char record[lcl::kSize] = {};
  layout::PutText(record, lcl::kValue, value);
  layout::PutText(record, lcl::kQualifier, qualifier);
  layout::PutU8(record, lcl::kFieldNumber, static_cast<uint8_t>(field));
  qltest::Insert(kTabCustomLookup, record);
}

void AddNumberLookup(int field, int32_t value) {
  unsigned char record[lcl::kSize] = {};
  // The number takes the first four bytes as a binary integer, the same form PackCustomValue
  // stores, and not as decimal text.
  layout::PutI32(record, layout::Field{0, 4}, value);
  layout::PutU8(record, lcl::kFieldNumber, static_cast<uint8_t>(field));
  qltest::Insert(kTabCustomLookup, record);
}

class CustomFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char control[lc::kSize];
    // MakeControl has to run before DefineCustomFields, which lays its definitions over the
    // finished record. Both must be done before the dataset is created from it.
    qltest::MakeControl(control, {});
    DefineCustomFields(control);
    ds_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
    AddLookup(1, "RED", "");
    AddLookup(1, "BLUE", "");
    // SMALL exists only under RED, but LARGE exists under both RED and BLUE. That lets the cases
    // tell a qualifier mismatch from a value that is missing altogether.
    AddLookup(4, "SMALL", "RED");
    AddLookup(4, "LARGE", "BLUE");
    AddLookup(4, "LARGE", "RED");
    AddNumberLookup(8, 42);
  }

  // Stores a text custom value in its 11-byte form.
  static void Text(char* stored, const char* value) {
    // At most ten characters are copied, so the eleventh byte stays NUL from this clearing.
    // Nothing is normalised here, which is why the test values are written in upper case.
    std::memset(stored, 0, kCustomValueSize);
    std::strncpy(stored, value, kCustomTextMax);
  }

  // Declared first because the initialiser of err_ uses it. Members are destroyed in reverse
  // order, so the stream and the dataset go before the directory.
  ScratchDir dir_;
  std::unique_ptr<qltest::OpenTestDataset> ds_;
  CapturedStream err_{dir_ / "err"};
};

TEST_F(CustomFieldsTest, KindsFromTypeLetters) {
  EXPECT_EQ(CustomFieldKind(1, nullptr, err_), kCustomText);
  EXPECT_EQ(CustomFieldKind(2, nullptr, err_), kCustomNumber);
  EXPECT_EQ(CustomFieldKind(3, nullptr, err_), kCustomDate);
  EXPECT_EQ(err_.Take(), "");
  EXPECT_EQ(CustomFieldKind(7, nullptr, err_), kValueUnknown);
  EXPECT_EQ(err_.Take(), "The type of the custom field 7 (X) is not known.\n");
  // FN_CUSTOM01 + k is custom field k + 1. A text custom field counts as kValueCode here, although
  // CustomFieldKind calls it kCustomText.
  EXPECT_EQ(FieldValueKind(FN_CUSTOM01 + 1), kValueNumber);
  EXPECT_EQ(FieldValueKind(FN_CUSTOM01 + 2), kValueDate);
  EXPECT_EQ(FieldValueKind(FN_CUSTOM01), kValueCode);
  EXPECT_EQ(FieldValueKind(FN_CUSTOM01 + 6), kValueUnknown);
}

TEST_F(CustomFieldsTest, BitsQualifiersAliasesAndAddresses) {
  EXPECT_TRUE(CustomFieldValidated(1));
  EXPECT_FALSE(CustomFieldValidated(2));
  EXPECT_TRUE(CustomFieldRequired(6));
  EXPECT_FALSE(CustomFieldRequired(1));
  // 0 and 17 lie just outside the valid range and must give false before any mask bit is shifted.
  EXPECT_FALSE(CustomFieldRequired(0));
  EXPECT_FALSE(CustomFieldValidated(17));
  EXPECT_EQ(CustomFieldQualifier(4), 1);
  EXPECT_EQ(CustomFieldAlias(5), 4);
  EXPECT_EQ(CustomFieldAlias(4), 0);
  ProfileRecord p{};
  EXPECT_EQ(CustomFieldAddress(1, &p), reinterpret_cast<char*>(p.bytes + 308));
  // 308 + 11 * 15 = 473 is the start of the last field.
  EXPECT_EQ(CustomFieldAddress(16, &p), reinterpret_cast<char*>(p.bytes + 473));
  EXPECT_EQ(CustomFieldAddress(0, &p), nullptr);
  EXPECT_EQ(CustomFieldAddress(17, &p), nullptr);
}

// One call of CheckCustomValue with the exact text it must write. An empty message demands
// silence, which applies to passing values and also to the refused unknown letter.
struct CheckCase {
  int field;
  const char* value;
  const char* qualifierValue;  // custom 1 of the profile; nullptr = no profile
  int expected;
  const char* message;
};

TEST_F(CustomFieldsTest, CheckCustomValueAliasesAndQualifiers) {
  const CheckCase cases[] = {
      {1, "RED", nullptr, 0, ""},
      {1, "GREEN", nullptr, 200, "Custom 01 (GREEN) is not valid.\n"},
      // Qualified lookups: with a profile its custom 1 must match.
      {4, "SMALL", "RED", 0, ""},
      {4, "SMALL", "BLUE", 200, "Custom 04 (SMALL) is not valid.\n"},
      {4, "LARGE", "BLUE", 0, ""},
      // Without a profile any entry of the field with that value counts.
      {4, "SMALL", nullptr, 0, ""},
      {4, "LARGE", nullptr, 0, ""},
      {4, "HUGE", nullptr, 200, "Custom 04 (HUGE) is not valid.\n"},
      {4, "ZZZ", nullptr, 200, "Custom 04 (ZZZ) is not valid.\n"},
      // An alias uses field 4's table, qualifier and label.
      {5, "LARGE", "BLUE", 0, ""},
      {5, "SMALL", "BLUE", 200, "Custom 04 (SMALL) is not valid.\n"},
      {5, "SMALL", nullptr, 0, ""},
      // Required and empty fails even unvalidated; empty and optional passes.
      {6, "", nullptr, 200, "Custom 06 () is not valid.\n"},
      {6, "ANY", nullptr, 0, ""},
      {1, "", nullptr, 0, ""},
      // Not validated: anything goes.
      {2, "\x05", nullptr, 0, ""},
      // Unknown type letter: refused without a message.
      {7, "X", nullptr, 200, ""},
  };
  for (const CheckCase& c : cases) {
    // Names the field and value in a failure report, since all cases share the same assertions.
    SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
    char stored[kCustomValueSize];
    Text(stored, c.value);
    // A fresh zeroed profile for each case keeps one case's qualifier from reaching the next.
    ProfileRecord profile{};
    if (c.qualifierValue != nullptr) Text(CustomFieldAddress(1, &profile), c.qualifierValue);
    EXPECT_EQ(CheckCustomValue(c.field, stored, c.qualifierValue ? &profile : nullptr, nullptr,
                               err_),
              c.expected);
    // Taken in every pass, so that a message is compared with the case that caused it.
    EXPECT_EQ(err_.Take(), c.message);
  }
}

TEST_F(CustomFieldsTest, NumberAndDateValuesCheckByTheirFourBytes) {
  char stored[kCustomValueSize] = {};
  layout::PutI32(stored, layout::Field{0, 4}, 42);
  EXPECT_EQ(CheckCustomValue(8, stored, nullptr, nullptr, err_), 0);
  layout::PutI32(stored, layout::Field{0, 4}, 43);
  EXPECT_EQ(CheckCustomValue(8, stored, nullptr, nullptr, err_), 200);
  EXPECT_EQ(err_.Take(), "Custom 08 (43) is not valid.\n");
  // Four zero bytes count as empty for both kinds. Required field 9 is refused, while optional
  // field 8 passes even though 0 is not among its lookup values.
  std::memset(stored, 0, sizeof stored);
  EXPECT_EQ(CheckCustomValue(9, stored, nullptr, nullptr, err_), 200);
  EXPECT_EQ(err_.Take(), "Custom 09 () is not valid.\n");
  EXPECT_EQ(CheckCustomValue(8, stored, nullptr, nullptr, err_), 0);  // empty, optional
}

TEST_F(CustomFieldsTest, PackAndFormatByKind) {
  char stored[kCustomValueSize];
  char shown[64];
  // The 15 characters are cut to "red wine c" before upper-casing.
  ASSERT_EQ(PackCustomValue(stored, 1, "red wine cellar", nullptr, err_), 0);
  EXPECT_STREQ(stored, "RED WINE C");  // 10 characters, normalised
  ASSERT_EQ(FormatCustomValue(shown, sizeof shown, 1, stored, nullptr, err_), 0);
  EXPECT_STREQ(shown, "RED WINE C");

  // The accented letter takes two bytes in native text and one in internal form, so the stored
  // value is four bytes long.
  ASSERT_EQ(PackCustomValue(stored, 1, "caf\xC3\xA9  ", nullptr, err_), 0);
  EXPECT_STREQ(stored, "CAF\xC9");  // internal, upper-cased, trailing blanks gone
  FormatCustomValue(shown, sizeof shown, 1, stored, nullptr, err_);
  EXPECT_STREQ(shown, "CAF\xC3\x89");

  // Blanks are skipped, the sign is taken and reading stops at "a". The number fills four of the
  // 11 bytes, and the other seven must be zero.
  ASSERT_EQ(PackCustomValue(stored, 2, "  -42abc", nullptr, err_), 0);
  EXPECT_EQ(layout::GetI32(stored, layout::Field{0, 4}), -42);
  EXPECT_EQ(std::string(stored + 4, 7), std::string(7, '\0'));
  FormatCustomValue(shown, sizeof shown, 2, stored, nullptr, err_);
  EXPECT_STREQ(shown, "-42");
  // Reading stops at once on "x", which is not an error: the result is 0 with a success code.
  ASSERT_EQ(PackCustomValue(stored, 2, "x12", nullptr, err_), 0);
  EXPECT_EQ(layout::GetI32(stored, layout::Field{0, 4}), 0);

  // The month name is removed first; then 94, read from the right, becomes the year 1994 because
  // it is not below 70, and 5 is left for the day.
  ASSERT_EQ(PackCustomValue(stored, 3, "Jan 5 94", nullptr, err_), 0);
  EXPECT_EQ(layout::GetU32(stored, layout::Field{0, 4}), MakeDate(1, 5, 1994));
  FormatCustomValue(shown, sizeof shown, 3, stored, nullptr, err_);
  EXPECT_STREQ(shown, "01/05/94");
  // With 13 in both places, the month is out of range whether the format puts it first or second.
  EXPECT_EQ(PackCustomValue(stored, 3, "13/13/94", nullptr, err_), 200);

  EXPECT_EQ(PackCustomValue(stored, 7, "X", nullptr, err_), 200);
  EXPECT_EQ(FormatCustomValue(shown, sizeof shown, 7, stored, nullptr, err_), 200);
  EXPECT_STREQ(shown, "");
  // One message from packing and one from formatting field 7. The rejected date above adds
  // nothing, because PackCustomValue reports it through PrintMsg and not on this stream.
  EXPECT_EQ(err_.Take(),
            "The type of the custom field 7 (X) is not known.\n"
            "The type of the custom field 7 (X) is not known.\n");
}

}  // namespace
