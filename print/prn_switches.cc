// The switch table of QLPrnPro: the program's interface, one line a switch.
#include "print/prn_program.h"
#include "print/prn_run.h"

PrnSettings g_prn;

namespace {
void Help(const char*) { UsageError(); }
}  // namespace

SwitchDef g_prnSwitches[] = {
    {"data",   g_prn.data,   sizeof g_prn.data,   nullptr,      nullptr, SW_VALUE | SW_PATH},
    {"strdir", g_prn.strdir, sizeof g_prn.strdir, nullptr,      nullptr, SW_VALUE | SW_PATH},
    {"user",   g_prn.user,   sizeof g_prn.user,   nullptr,      nullptr, SW_VALUE | SW_UPPER | SW_REQUIRED},
    {"stat",   nullptr,      0,                   &g_prn.stat,  nullptr, SW_NOVALUE},
    {"err",    g_prn.err,    sizeof g_prn.err,    nullptr,      nullptr, SW_VALUE | SW_PATH},
    {"o",      g_prn.out,    sizeof g_prn.out,    nullptr,      nullptr, SW_VALUE | SW_PATH},
    {"ff",     nullptr,      0,                   &g_prn.ff,    nullptr, SW_NOVALUE},
    {"sum",    nullptr,      0,                   &g_prn.sum,   nullptr, SW_NOVALUE},
    {"SUMM",   nullptr,      0,                   &g_prn.summ,  nullptr, SW_NOVALUE},
    {"add",    nullptr,      0,                   &g_prn.add,   nullptr, SW_NOVALUE},
    {"comm",   nullptr,      0,                   &g_prn.comm,  nullptr, SW_NOVALUE},
    {"vers",   nullptr,      0,                   &g_prn.vers,  nullptr, SW_NOVALUE},
    {"act",    nullptr,      0,                   &g_prn.act,   nullptr, SW_NOVALUE},
    {"nopro",  nullptr,      0,                   &g_prn.nopro, nullptr, SW_NOVALUE},
    {"?",      nullptr,      0,                   nullptr,      Help,    SW_HELP},
    {"H",      nullptr,      0,                   nullptr,      Help,    SW_HELP},
    {"HELP",   nullptr,      0,                   nullptr,      Help,    SW_HELP},
    {"DEBUG",  nullptr,      0,                   &g_prn.debug, nullptr, SW_NOVALUE | SW_HELP},
    {nullptr,  nullptr,      0,                   nullptr,      nullptr, 0},
};
