// The switch table of QLPrnPro: the program's interface, one line a switch.
#include "print/prn_program.h"
#include "print/prn_run.h"

// The defaults hold for switches not given: out stays CON, for which PrnInit opens no file, and
// every flag is 0.
PrnSettings g_prn;

// A value switch gives its buffer and size, a plain one the address of its flag byte. The null
// name of kEndOfSwitches ends a walk of the table, so new rows go above it, and their names into
// the expected set of the table's test.
SwitchDef g_prnSwitches[] = {
    DataSwitch(),
    StrdirSwitch(),
    UserSwitch(SW_REQUIRED),
    StatSwitch(),
    ErrSwitch(),
    {"o",     g_prn.out, sizeof g_prn.out, nullptr,      nullptr, SW_VALUE | SW_PATH},
    {"ff",    nullptr,   0,                &g_prn.ff,    nullptr, SW_NOVALUE},
    {"sum",   nullptr,   0,                &g_prn.sum,   nullptr, SW_NOVALUE},
    {"SUMM",  nullptr,   0,                &g_prn.summ,  nullptr, SW_NOVALUE},
    {"add",   nullptr,   0,                &g_prn.add,   nullptr, SW_NOVALUE},
    {"comm",  nullptr,   0,                &g_prn.comm,  nullptr, SW_NOVALUE},
    {"vers",  nullptr,   0,                &g_prn.vers,  nullptr, SW_NOVALUE},
    {"act",   nullptr,   0,                &g_prn.act,   nullptr, SW_NOVALUE},
    {"nopro", nullptr,   0,                &g_prn.nopro, nullptr, SW_NOVALUE},
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    kEndOfSwitches,
};
