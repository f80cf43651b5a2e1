/*
 * Checks the switch table, the variable lookup and the count line without running the program. The
 * table tests read g_addSwitches beside g_add, since a switch is tied to its profile field by the
 * addresses it stores into. The other tests call the lookup and formatting functions directly and
 * compare exact results.
 */
#include "addpro/add_program.h"

#include <gtest/gtest.h>

#include <string>

#include "addpro/add_fields.h"

namespace {

TEST(AddSwitches, TableIsSound) { EXPECT_EQ(CheckSwitchTable(g_addSwitches, nullptr), 0); }

TEST(AddSwitches, EveryProfileFieldHasItsSwitchAndTheUserIsRequiredWithAnOptionalValue) {
  int fields = 0;
  for (const SwitchDef* s = g_addSwitches; s->name != nullptr; ++s) {
    for (int i = 0; i < kFieldCount; ++i) {
      // A switch belongs to a field when it writes into that field's buffer, so the match is by
      // address, not by switch name.
      if (s->value != g_add.field[i].value) continue;
      ++fields;
      EXPECT_EQ(s->flag, &g_add.field[i].given) << s->name;
      EXPECT_EQ(s->rules & (SW_VALUE | SW_NOVALUE), 0) << s->name;
      EXPECT_EQ((s->rules & SW_UPPER) != 0, i != kFieldName) << s->name;
      EXPECT_EQ((s->rules & SW_REQUIRED) != 0, i == kFieldUser) << s->name;
    }
  }
  // 24 would mean a field without a switch, 26 a field bound twice.
  EXPECT_EQ(fields, kFieldCount);
}

TEST(AddVariables, NamesInAnyCaseAndNothingElse) {
  const struct {
    const char* text;
    int variable;
  } cases[] = {
      {"!WPNAME", kVarWPName},         {"!wptype", kVarWPType},       {"!WpSubject", kVarWPSubject},
      {"!WPAUTHOR", kVarWPAuthor},     {"!WPTYPIST", kVarWPTypist},   {"!WPABSTRACT", kVarWPAbstract},
      {"!WPABSTRACT1", kVarWPAbstract1}, {"!WPACCOUNT", kVarWPAccount}, {"!WPKEYWORDS", kVarWPKeywords},
      {"!FILEDATE", kVarFileDate},     {"!filename", kVarFileName},   {"!PATHNAME", kVarPathName},
      {"!WPNAME ", kNoVariable},       {"WPNAME", kNoVariable},       {"!", kNoVariable},
      {"", kNoVariable},               {"!WPABSTRACT2", kNoVariable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindVariable(c.text), c.variable) << c.text;
    if (c.variable != kNoVariable) {
      // The round trip is skipped for kNoVariable, which is -1 and has no name to look up.
      EXPECT_EQ(FindVariable(VariableName(c.variable)), c.variable);
    }
  }
  VariableUse uses;
  MarkVariableUsed(kVarWPAbstract1, uses);
  EXPECT_TRUE(uses.summary);
  EXPECT_FALSE(uses.fileDate || uses.fileName || uses.pathName);
  // Marks accumulate in the same VariableUse; fileName stays false because nothing marked it.
  MarkVariableUsed(kVarFileDate, uses);
  MarkVariableUsed(kVarPathName, uses);
  EXPECT_TRUE(uses.fileDate && uses.pathName && !uses.fileName);
}

TEST(AddCount, TheCountLineSaysFilesAndTemplates) {
  TallyCounts c;
  c.done = 2;
  c.failed = 1;
  c.refusedItems = 1;
  // The 3 is 2 added plus 1 failed; the refused template is counted apart from the files.
  EXPECT_EQ(CountLine(kAddCount, c), "3 files: 2 added, 1 failed. 1 file template refused.");
  c = TallyCounts{};
  c.done = 1;
  EXPECT_EQ(CountLine(kAddCount, c), "1 file: 1 added, 0 failed.");
}

}  // namespace
