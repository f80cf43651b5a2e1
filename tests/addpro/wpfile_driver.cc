// ql-test-wpfile 51|60 PATH [field=value...]: writes a WordPerfect 5.1 or
// 6.0 document file whose summary holds the values given (fields name,
// type, subject, author, typist, abstract, account, keywords; values are
// written as bytes, Windows-1252 for a summary).
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/wpsumm/fixture/wp_fixture.h"

using namespace wpfixture;

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "51") != 0 && std::strcmp(argv[1], "60") != 0)) {
    std::fprintf(stderr, "usage: ql-test-wpfile 51|60 PATH [field=value...]\n");
    return 1;
  }
  Values v;
  for (int i = 3; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) {
      std::fprintf(stderr, "ql-test-wpfile: not field=value: %s\n", argv[i]);
      return 1;
    }
    const std::string field(argv[i], static_cast<std::size_t>(eq - argv[i])), value(eq + 1);
    std::string* to = field == "name"       ? &v.name
                      : field == "type"     ? &v.type
                      : field == "subject"  ? &v.subject
                      : field == "author"   ? &v.author
                      : field == "typist"   ? &v.typist
                      : field == "abstract" ? &v.abstract
                      : field == "account"  ? &v.account
                      : field == "keywords" ? &v.keywords
                                            : nullptr;
    if (to == nullptr) {
      std::fprintf(stderr, "ql-test-wpfile: no summary field %s\n", field.c_str());
      return 1;
    }
    *to = value;
  }
  const Image image = std::strcmp(argv[1], "51") == 0 ? Write51({.values = v}) : Write60({.values = v});
  if (!WriteFile(argv[2], image.bytes)) {
    std::fprintf(stderr, "ql-test-wpfile: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
