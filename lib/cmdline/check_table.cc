/*
 * Checks a switch table for contradictory entries before a parser uses it. Each entry up to the
 * null name is compared with those before it and its rule bits are tested; every finding goes
 * through one lambda that counts and prints it.
 */
#include <string>

#include "lib/cmdline/cmdline.h"
#include "lib/charset/cp1252.h"

int CheckSwitchTable(const SwitchDef* table, Stream* report) {
  int problems = 0;
  auto problem = [&](const char* name, const char* what) {
    ++problems;
    FilePrintf(report, "switch /%s: %s\n", name, what);
  };
  for (const SwitchDef* e = table; e->name; ++e) {
    if (!e->name[0]) problem("", "empty name before the end of the table (hides what follows)");
    std::string upper = e->name;
    UpperNativeInPlace(upper.data());
    // Looking only at earlier entries reports a pair once, at the later one; a name given three
    // times yields three problems, one plus two.
    for (const SwitchDef* f = table; f != e; ++f) {
      std::string other = f->name;
      UpperNativeInPlace(other.data());
      if (other == upper) problem(e->name, "name given twice");
    }
    if ((e->rules & SW_VALUE) && (e->rules & SW_NOVALUE)) problem(e->name, "SW_VALUE with SW_NOVALUE");
    if (e->rules & SW_SEEN) problem(e->name, "SW_SEEN set before parsing");
    if ((e->rules & SW_NOVALUE) && (e->rules & SW_UPPER)) problem(e->name, "SW_UPPER without a value");
    if ((e->rules & SW_NOVALUE) && e->value) problem(e->name, "value buffer without a value");
    if ((e->rules & SW_NOVALUE) && (e->rules & SW_PATH)) problem(e->name, "SW_PATH without a value");
    if (e->value && e->value_size == 0) problem(e->name, "value buffer of size 0");
  }
  return problems;
}
