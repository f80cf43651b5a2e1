// Turns a page read by ReadPage into a manual page in roff (the man macros),
// clean under `groff -man -ww -z`.
#pragma once

#include <string>

#include "man/gen/page_source.h"

// `source` is the footer's left text ("Quillon 1.0"), `origin` the page
// source's name for the comment at the top. False with *error when a line
// holds markup that is not closed.
bool WriteRoff(const Page& page, const std::string& source, const std::string& origin,
               std::string* out, std::string* error);
