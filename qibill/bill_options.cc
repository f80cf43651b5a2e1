/*
 * Parses a command line of /NAME=value or /NAME-value switches into Options. ParseOptions splits
 * it at blanks and tabs with Words, compares each name in capitals, and stores the value as a text
 * or as a checked field number. The first bad word ends the parse with a message in *error. What
 * earlier words set stays in *options, and switches not given keep the values the caller passed
 * in.
 */
#include "qibill/bill_options.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace bill {

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A custom field number 1..16, or 0.
int FieldNumber(const std::string& value) {
  // At most two digits, so atoi cannot overflow; "07" is taken as 7, while "0" and "17" give 0.
  if (value.empty() || value.size() > 2) return 0;
  for (char c : value)
    if (c < '0' || c > '9') return 0;
  int n = std::atoi(value.c_str());
  return n >= 1 && n <= 16 ? n : 0;
}

}  // namespace

bool ParseOptions(const std::string& commandLine, Options* options, std::string* error) {
  for (const std::string& word : Words(commandLine)) {
    if (word.size() < 2 || word[0] != '/') {
      *error = "Unexpected argument: " + word + " (values cannot hold blanks)";
      return false;
    }
    // The name is the run of letters after the slash, and only the character right after it
    // separates: /O=a-b=c has the value a-b=c.
    size_t end = 1;
    while (end < word.size() && std::isalpha(static_cast<unsigned char>(word[end]))) ++end;
    std::string name = Upper(word.substr(1, end - 1));
    bool has_value = end < word.size() && (word[end] == '=' || word[end] == '-');
    std::string value = has_value ? word.substr(end + 1) : std::string();
    // Refuses "/=x", which has no name, and "/O5", where the name is followed by neither = nor -.
    if (name.empty() || (end < word.size() && !has_value)) {
      *error = "Unknown switch. (" + Upper(word.substr(1)) + ")";
      return false;
    }
    std::string* text = nullptr;
    int* field = nullptr;
    if (name == "DATA") text = &options->data;
    else if (name == "STRDIR") text = &options->strdir;
    else if (name == "O") text = &options->file;
    else if (name == "USER") text = &options->user;
    else if (name == "CLIENT") field = &options->client;
    else if (name == "MATTER") field = &options->matter;
    else {
      *error = "Unknown switch. (" + name + ")";
      return false;
    }
    if (value.empty()) {
      *error = "The switch /" + name + " needs a value.";
      return false;
    }
    if (text != nullptr) {
      *text = value;
    } else if ((*field = FieldNumber(value)) == 0) {
      *error = "/" + name + " takes a custom field number from 1 to 16, not " + value + ".";
      return false;
    }
  }
  return true;
}

}  // namespace bill
