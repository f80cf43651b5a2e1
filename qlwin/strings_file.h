// The strings file: UTF-8 text, one string a line, "number<TAB>text".
// In the text \n is a new line, \t a tab, \\ a backslash; any other
// backslash stays as it is. A CR before the line end is dropped; trailing
// blanks belong to the text. Empty lines and lines that start with '#' are
// skipped. Texts are converted to the internal character set on load.
#pragma once

#include <map>
#include <string>

// Parses the file's contents into strings (internal character set). On a
// malformed line returns false with a message naming the line.
bool ParseStringsText(const std::string& contents, const std::string& name,
                      std::map<int, std::string>* out, std::string* error);
