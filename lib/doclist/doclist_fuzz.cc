// Fuzz target: Document Specification Lists. Each item is classified and
// expanded alone over a small real dataset, and the documents handed to the
// routine are compared with an independent reading of the item; then all
// items are expanded as one list.
//
// Input: one item per line up to a line "%%"; the bytes after it are a
// document-number file, which the item @F names. Other file items name a
// file that does not exist (nothing outside the input is read).
//
// The dataset: profiles 1-40, the even numbers 100-140, compound 900 (200,
// 201 and 203), 202 alone, 4294967295; user JONES with the work list 5, 0,
// 77777, 203, 4294967295; documents 1-5 indexed ("smith", "jones").
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/doclist/doclist.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"

namespace {

namespace lp = layout::profile;

void Check(bool ok, const char* what, const std::string& item) {
  if (!ok) {
    std::fprintf(stderr, "doclist fuzz: %s (item '%s')\n", what, item.c_str());
    std::abort();
  }
}

struct Dataset {
  qltest::ScratchDir dir;
  std::unique_ptr<qltest::OpenTestDataset> ds;
  std::unique_ptr<qltest::CapturedStream> err;
  std::set<DocNumber> docs;
  std::map<DocNumber, DocNumber> compound;  // document -> its compound number
  std::vector<DocNumber> workList = {5, 0, 77777, 203, 4294967295u};
  std::set<DocNumber> indexed;
  std::string numberFile, missingFile;

  void Add(DocNumber doc, const char* name = "", DocNumber comp = 0) {
    ProfileRecord p{};
    SetProfileDocNumber(p, doc);
    layout::PutText(p.bytes, lp::kName, name);
    layout::PutU32(p.bytes, lp::kCompoundNumber, comp);
    qltest::Insert(kTabProfile, p.bytes);
    docs.insert(doc);
    compound[doc] = comp;
  }

  Dataset() {
    unsigned char control[layout::control::kSize];
    qltest::MakeControl(control, {});
    ds = std::make_unique<qltest::OpenTestDataset>(dir, control);
    err = std::make_unique<qltest::CapturedStream>(dir / "err");
    const char* names[] = {"smith and jones", "smith", "jones", "jones meets smith", "other"};
    for (DocNumber d = 1; d <= 40; ++d) Add(d, d <= 5 ? names[d - 1] : "");
    for (DocNumber d = 100; d <= 140; d += 2) Add(d);
    for (DocNumber d : {200, 201, 203}) Add(d, "", 900);
    Add(202);
    Add(4294967295u);
    for (DocNumber d = 1; d <= 5; ++d) {
      if (EngIndexText(1, d) != 0) std::abort();
      indexed.insert(d);
    }
    qltest::AddUser("JONES", {5, 0, 77777, 203, 4294967295u});
    EngCommit();
    numberFile = dir / "n.txt";
    missingFile = dir / "missing.txt";
  }
};

Dataset* g_ds = nullptr;

// ---- an independent reading of the items ------------------------------------

// The decimal of an all-digit text; false beyond 32 bits.
bool Decimal(const std::string& digits, uint64_t* v) {
  *v = 0;
  for (char c : digits) {
    *v = *v * 10 + static_cast<uint64_t>(c - '0');
    if (*v > 0xFFFFFFFFull) return false;
  }
  return true;
}

DocListItemKind Kind(const std::string& item) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (!item.empty() && item[0] == '(') return DocListItemKind::Search;
  if (item.size() == 2 && up(item[0]) == 'W' && up(item[1]) == 'L') return DocListItemKind::WorkList;
  if (item.size() >= 2 && up(item[0]) == 'C' && up(item[1]) == 'D') return DocListItemKind::Compound;
  if (item.find_first_not_of("0123456789-") != std::string::npos) return DocListItemKind::File;
  if (item.find('-') != std::string::npos) return DocListItemKind::Range;
  return DocListItemKind::Number;
}

struct Expected {
  std::vector<DocNumber> docs;
  std::string message;  // what the error stream must say ("" = nothing)
  bool anyMessage = false;  // searches: the engine's text is not modelled
};

Expected ReadRange(const std::string& item) {
  Expected e;
  size_t dash = item.find('-');
  std::string a = item.substr(0, dash), b = item.substr(dash + 1);
  uint64_t first = 0, last = 0xFFFFFFFFull;
  bool valid = b.find('-') == std::string::npos && Decimal(a, &first) &&
               (b.empty() || (Decimal(b, &last) && last != 0)) && first <= last;
  if (!valid) {
    e.message = "Invalid Range. " + item + "\n";
    return e;
  }
  for (DocNumber d : g_ds->docs)
    if (d >= first && d <= last) e.docs.push_back(d);
  return e;
}

Expected ReadFile(const std::string& contents) {
  Expected e;
  size_t pos = 0;
  while (pos < contents.size()) {
    size_t end = contents.find('\n', pos);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(pos, std::min<size_t>(end - pos, kDocListLineMax));
    pos = end + 1;
    size_t i = 0;
    while (i < line.size() && !(line[i] >= '0' && line[i] <= '9')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    uint64_t v;
    if (Decimal(line.substr(i, j - i), &v)) {
      e.docs.push_back(static_cast<DocNumber>(v));
    } else {
      e.message += "Invalid Document Number. " + std::string(line.c_str()) + "\n";
    }
  }
  return e;
}

Expected Read(const std::string& item, const std::string& fileText) {
  Expected e;
  switch (Kind(item)) {
    case DocListItemKind::Number: {
      uint64_t v;
      if (Decimal(item, &v)) e.docs.push_back(static_cast<DocNumber>(v));
      else e.message = "Invalid Document Number. " + item + "\n";
      return e;
    }
    case DocListItemKind::Range:
      return ReadRange(item);
    case DocListItemKind::File:
      if (item == "@F") return ReadFile(fileText);
      e.message = "Cannot open the Document List file: " + g_ds->missingFile + "\n";
      return e;
    case DocListItemKind::WorkList:
      for (DocNumber d : g_ds->workList)
        if (d != 0 && g_ds->docs.count(d)) e.docs.push_back(d);
      return e;
    case DocListItemKind::Compound: {
      std::string rest = item.substr(2);
      std::string digits = rest.substr(0, rest.find_first_not_of("0123456789"));
      uint64_t n;
      if (!Decimal(digits, &n)) {
        e.message = "Invalid Document Number. " + item + "\n";
        return e;
      }
      if (!g_ds->docs.count(static_cast<DocNumber>(n))) return e;
      DocNumber c = g_ds->compound[static_cast<DocNumber>(n)];
      if (c == 0) {
        e.docs.push_back(static_cast<DocNumber>(n));
        return e;
      }
      for (const auto& [doc, comp] : g_ds->compound)
        if (comp == c) e.docs.push_back(doc);
      return e;
    }
    case DocListItemKind::Search:
      e.anyMessage = true;
      return e;
  }
  return e;
}

int Collect(DocNumber doc, void* context) {
  static_cast<std::vector<DocNumber>*>(context)->push_back(doc);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_ds == nullptr) {
    g_ds = new Dataset;
    // Closed before the engine's own exit hook runs, which cannot close a
    // dataset after the static objects are gone.
    std::atexit([] { delete g_ds; });
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> items;
  std::string fileText;
  size_t pos = 0;
  while (pos <= text.size() && items.size() < 8) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "%%") {
      if (pos < text.size()) fileText = text.substr(pos);
      break;
    }
    line.resize(std::strlen(line.c_str()));  // an argument ends at a NUL byte
    if (line.empty()) continue;              // an empty item ends a list
    if (Kind(line) == DocListItemKind::File && line != "@F") line = "missing";
    items.push_back(line);
  }
  qltest::WriteFile(g_ds->numberFile, fileText);

  std::vector<std::string> given;  // as the routine sees them (@F named)
  for (const std::string& item : items) {
    Check(ClassifyDocListItem(item.c_str()) == Kind(item), "classification", item);
    std::string arg = item == "@F" ? g_ds->numberFile : item == "missing" ? g_ds->missingFile : item;
    given.push_back(arg);
    const char* list[] = {arg.c_str(), nullptr};
    std::vector<DocNumber> got;
    int rc = ExpandDocumentList(list, Collect, &got, "JONES", *g_ds->err);
    std::string said = g_ds->err->Take();
    Expected want = Read(item, fileText);
    Check(rc == (got.empty() ? NoDocuments : 0) || (want.anyMessage && rc == kListItemRefused),
          "result code", item);
    if (want.anyMessage) {
      // A search hands over indexed documents only, each once, or refuses.
      std::set<DocNumber> seen;
      for (DocNumber d : got) {
        Check(g_ds->indexed.count(d) == 1, "a search hit that is not indexed", item);
        Check(seen.insert(d).second, "a search hit twice", item);
      }
      continue;
    }
    Check(got == want.docs, "documents differ from the item's reading", item);
    Check(said == want.message, "messages differ from the item's reading", item);
  }

  // The whole list at once: every item in turn (searches may take the items
  // that follow them, so only the absence of a fault is checked).
  std::vector<const char*> list;
  for (const std::string& g : given) list.push_back(g.c_str());
  list.push_back(nullptr);
  std::vector<DocNumber> got;
  ExpandDocumentList(list.data(), Collect, &got, "JONES", *g_ds->err);
  g_ds->err->Take();
  return 0;
}
