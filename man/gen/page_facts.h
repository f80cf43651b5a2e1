// What the tests compare a page with: its switch list (the SWITCHES
// section), its command list (COMMANDS) and its example commands (EXAMPLES).
#pragma once

#include <string>
#include <vector>

#include "man/gen/page_source.h"

// One line per switch named by a term of the SWITCHES section, sorted:
//   NAME KIND[ repeat][ required]
// NAME upper case; KIND "value" for /name=..., "optional" for /name[=...],
// "none" for /name. A term may name several switches: "/?, /h, /help".
// False with *error for a term that is not a switch.
bool SwitchList(const Page& page, std::vector<std::string>* out, std::string* error);

// The terms of the COMMANDS section as the reader sees them
// ("create DIR [--code CODE]"), in page order.
std::vector<std::string> CommandList(const Page& page);

// The commands of the EXAMPLES section: the verbatim lines that begin with
// "$ ", without it, in page order. A line that ends with a backslash is
// continued by the next one (the backslash dropped, the lines joined).
std::vector<std::string> ExampleCommands(const Page& page);
