// The billing library's parts that need no dataset: the command line, the
// state record and the CSV line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qibill/bill_line.h"
#include "qibill/bill_options.h"
#include "qibill/bill_state.h"

namespace bill {
namespace {

// An empty command line is valid and leaves the defaults in place. Each refusal is compared with
// its whole message, so a change of wording in ParseOptions has to be made here too.
TEST(BillOptionsTest, SwitchesAndTheirRefusals) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions("", &o, &error));
  EXPECT_EQ(o.file, "billing.csv");
  EXPECT_EQ(o.client, 1);
  EXPECT_EQ(o.matter, 2);
  // Leading blanks, mixed-case names and the dash form all go through in one line. The values keep
  // their case.
  ASSERT_TRUE(ParseOptions("  /DATA=/srv/ql/legal /o=out/bill.csv /Client=3 /matter-16 /user=jsmith "
                           "/strdir=/opt/ql",
                           &o, &error))
      << error;
  EXPECT_EQ(o.data, "/srv/ql/legal");
  EXPECT_EQ(o.file, "out/bill.csv");
  EXPECT_EQ(o.client, 3);
  EXPECT_EQ(o.matter, 16);
  EXPECT_EQ(o.user, "jsmith");
  EXPECT_EQ(o.strdir, "/opt/ql");

  // A blank splits words, so "/o=my bills.csv" gives /o the value "my" and then fails on
  // "bills.csv". The numbers 0 and 17 lie just outside the accepted range, and "1x" is refused
  // rather than read as 1.
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"/bogus=1", "Unknown switch. (BOGUS)"},
      {"/o2=x", "Unknown switch. (O2=X)"},
      {"billing.csv", "Unexpected argument: billing.csv (values cannot hold blanks)"},
      {"/o=my bills.csv", "Unexpected argument: bills.csv (values cannot hold blanks)"},
      {"/o", "The switch /O needs a value."},
      {"/data=", "The switch /DATA needs a value."},
      {"/client=0", "/CLIENT takes a custom field number from 1 to 16, not 0."},
      {"/matter=17", "/MATTER takes a custom field number from 1 to 16, not 17."},
      {"/client=1x", "/CLIENT takes a custom field number from 1 to 16, not 1x."},
      {"/", "Unexpected argument: / (values cannot hold blanks)"},
  };
  for (const Case& c : cases) {
    Options any;
    std::string why;
    EXPECT_FALSE(ParseOptions(c.line, &any, &why)) << c.line;
    EXPECT_EQ(why, c.error) << c.line;
  }
}

// The second position does not fit a signed 32-bit integer, and the paths with blanks must come
// back whole. Both "done" states have limit 0 because EncodeState leaves the limit out for them:
// any other value would come back as 0.
TEST(BillStateTest, EveryStateReadsBackAndForeignTextIsRefused) {
  std::vector<State> states = {
      {false, 0, 0, 0, "/b.csv"},
      {false, 4000000000LL, 1LL << 40, 0, "/srv/bills/with blanks/billing.csv"},
      {true, 12, 345, 67108864, "/tmp/x y.csv"},
  };
  for (const State& s : states) {
    State back;
    ASSERT_TRUE(DecodeState(EncodeState(s), &back)) << EncodeState(s);
    EXPECT_EQ(back.writing, s.writing);
    EXPECT_EQ(back.position, s.position);
    EXPECT_EQ(back.size, s.size);
    EXPECT_EQ(back.limit, s.limit);
    EXPECT_EQ(back.file, s.file);
  }
  EXPECT_EQ(EncodeState(states[2]), "writing 12 345 67108864 /tmp/x y.csv");
  // Each number needs a blank after it, so "done 1 2" fails at its end. "writing 1 2 /a" has no
  // limit, so the third number is looked for at the slash. The long run of nines overflows
  // strtoll.
  for (const char* bad : {"", "done", "done 1 2", "done 1 2 relative.csv", "done -1 2 /a",
                          "done 1x 2 /a", "writing 1 2 /a", "finished 1 2 /a",
                          "done 99999999999999999999 2 /a"}) {
    State s;
    EXPECT_FALSE(DecodeState(bad, &s)) << bad;
  }
}

// The year 2000 has a leap day and 2100 has none, so the second after 4107542399 is already 1
// March. The last case is the largest uint32_t, which a signed 32-bit time would read as -1, a
// moment before 1970.
TEST(BillLineTest, TimesAreIsoUtc) {
  struct Case {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1798106400, "2026-12-24T10:00:00Z"},
      {4107542399u, "2100-02-28T23:59:59Z"},
      {4294967295u, "2106-02-07T06:28:15Z"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendIsoTime(&out, c.seconds);
    EXPECT_EQ(out, c.text) << c.seconds;
  }
}

// A comma, a quote, a line feed or a carriage return brings the quotes. Inner quotes are doubled,
// so say "hi" grows from 8 characters to 12. Blanks at the ends stay and need no quotes.
TEST(BillLineTest, FieldsAreQuotedOnlyWhenTheyNeedIt) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ACME", "ACME"},       {"", ""},
      {"BIG, INC", "\"BIG, INC\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
      {" blank ", " blank "},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(&out, c.in.data(), c.in.size());
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(BillLineTest, ALineTakesClientAndMatterByTheirKinds) {
  namespace a = layout::activity;
  namespace p = layout::profile;
  unsigned char act[a::kSize] = {};
  layout::PutU32(act, a::kDocNumber, 1234);
  layout::PutU32(act, a::kTime, 1798106400);
  layout::PutText(act, a::kUser, "JSMITH");
  layout::PutText(act, a::kText, "Version 2 added");
  unsigned char prof[p::kSize] = {};
  layout::PutText(prof, p::Custom(1), "ACME, LTD");
  layout::PutI32(prof, p::Custom(2), -42);
  // A date is packed with the year from bit 16 up, the month in bits 8 to 15 and the day in the
  // low byte.
  layout::PutU32(prof, p::Custom(3), 2026u << 16 | 12u << 8 | 24u);
  // The field holds text, but the case that selects it gives it the kind kNone, so its column must
  // stay empty.
  layout::PutText(prof, p::Custom(4), "ignored");

  struct Case {
    Columns columns;
    bool exists;
    const char* line;
  } cases[] = {
      {{1, 2, CustomKind::kText, CustomKind::kNumber}, true,
       "2026-12-24T10:00:00Z,JSMITH,1234,\"ACME, LTD\",-42,Version 2 added\n"},
      {{3, 4, CustomKind::kDate, CustomKind::kNone}, true,
       "2026-12-24T10:00:00Z,JSMITH,1234,2026-12-24,,Version 2 added\n"},
      {{5, 6, CustomKind::kNumber, CustomKind::kDate}, true,  // zeros are empty
       "2026-12-24T10:00:00Z,JSMITH,1234,,,Version 2 added\n"},
      {{1, 2, CustomKind::kText, CustomKind::kNumber}, false,
       "2026-12-24T10:00:00Z,JSMITH,1234,,,Version 2 added\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    // A null profile is what Run::LookUp hands over for a document that has none. Client and
    // matter are then empty, but their commas remain, so the columns after them do not shift.
    AppendBillLine(&out, act, c.exists ? prof : nullptr, c.columns);
    EXPECT_EQ(out, c.line);
  }
  // Stored texts are Windows-1252; the line is native (UTF-8 here).
  layout::PutText(act, a::kUser, "M\xDCLLER");
  // The single byte C9 becomes two bytes in UTF-8, and the comma still causes quoting after the
  // conversion.
  layout::PutText(prof, p::Custom(1), "CAF\xC9, SA");
  std::string out;
  AppendBillLine(&out, act, prof, Columns{1, 5, CustomKind::kText, CustomKind::kText});
  EXPECT_EQ(out, "2026-12-24T10:00:00Z,M\u00DCLLER,1234,\"CAF\u00C9, SA\",,Version 2 added\n");
}

}  // namespace
}  // namespace bill
