// File templates: shell wildcard patterns ("*", "?", "[...]", a backslash
// escaping the next character) on POSIX paths, in the directory part too.
#pragma once

#include <cstddef>

// Hands every regular file that `pattern` matches to each(path, ctx), with
// its absolute path (the directory resolved: no ".", "..", or symbolic link
// in it; the name as found): directories in name order, and in each the
// matching names in name order (bytewise), so that a run is repeatable.
// Names are matched as a shell does (a leading "." only by a pattern that
// begins with one; a wildcard never by "." or ".."); what is no regular
// file (a directory, a device, a dangling link) is passed over. The names
// are taken when the directory is read, before the first file is handed on:
// files that appear meanwhile (a copy into the same directory) are not
// taken; they are kept in bounded memory (addpro/sorted_names.h). Returns
// the number of files handed on.
using TemplateFile = void (*)(const char* path, void* ctx);
std::size_t ExpandTemplate(const char* pattern, TemplateFile each, void* ctx);
