// ql-test-docfiles: drives lib/docfiles on a real dataset for the scripts.
//   ql-test-docfiles setup DIR VERSIONS    new dataset, one MEMO document with
//                                          VERSIONS versions; prints its number
//   ql-test-docfiles chgtype DIR DOC TYPE  UpdPro of a type change; prints the result
//   ql-test-docfiles chgauthor DIR DOC AUTHOR  UpdPro of an author change
//   ql-test-docfiles insert DIR SRC FLAGS  InsPro of a new MEMO document with the
//                                          file SRC (flags in hex); prints the result
// Library messages go to standard error. Exit code 0 when the command ran.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/docfiles/docfiles.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/report/report.h"

namespace lp = layout::profile;

namespace {

// Set first thing in main, before a command runs; the helpers pass it to the library for its
// messages.
Stream* err = nullptr;
// Shared by Open and main, so a command can return early at any point and leave the closing to
// main.
bool open_ = false;

std::string StringsFile() {
  const char* bin = std::getenv("QL_BIN_DIR");
  return std::string(bin ? bin : ".") + "/QUILLON.CTX";
}

int Open(const char* dir) {
  return OpenDataset(dir, &open_, StringsFile().c_str(), nullptr, nullptr, kHowReport, err);
}

// Inserts a record holding just a code and one flag set to "Y"; the rest stays zero. The flag's
// field is a parameter because the document type and application layouts each define their own.
int InsertCode(int table, size_t size, const char* code, layout::Field flag) {
  unsigned char rec[layout::application::kSize] = {};
  layout::PutText(rec, layout::Field{0, 9}, code);
  layout::PutText(rec, flag, "Y");
  (void)size;
  return EngRawInsert(table, rec);
}

// The codes used here are the ones Setup inserts, so the insert command expects a dataset made by
// setup. Number, location and file are left empty.
ProfileRecord Memo() {
  ProfileRecord p{};
  layout::PutText(p.bytes, lp::kType, "MEMO");
  layout::PutText(p.bytes, lp::kApplication, "WORD");
  layout::PutText(p.bytes, lp::kAuthor, "ALICE");
  layout::PutText(p.bytes, lp::kCreator, "ALICE");
  layout::PutText(p.bytes, lp::kStatus, "I");
  layout::PutText(p.bytes, lp::kName, "driver document");
  return p;
}

// Leaves the dataset open for main to close, and returns 1 at the first step that fails, without
// undoing the earlier ones. The user, screen, type and application records go in before the
// document that names their codes.
int Setup(const char* dir, int versions) {
  unsigned char control[layout::control::kSize] = {};
  layout::PutText(control, layout::control::kDatasetCode, "E2E");
  layout::PutText(control, layout::control::kDateFormat, "0MM/DD/YY");
  if (EngCreateDataset(dir, control) != 0 || Open(dir) != 0) return 1;
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, "ALICE");
  layout::PutText(user, layout::user::kScreen, "STD");
  if (EngRawInsert(kTabUser, user) != 0) return 1;
  unsigned char screen[layout::screen::kSize] = {};
  layout::PutText(screen, layout::screen::kCode, "STD");
  if (EngRawInsert(kTabScreen, screen) != 0) return 1;
  // LETTER is not used by the document itself; it gives chgtype a second type to change to.
  for (const char* type : {"MEMO", "LETTER"})
    if (InsertCode(kTabDocType, layout::doctype::kSize, type, layout::doctype::kIndexFlag)) return 1;
  if (InsertCode(kTabApplication, layout::application::kSize, "WORD",
                 layout::application::kIndexFlag))
    return 1;

  // The source files "current" and "older" must already exist in a directory src beside the
  // dataset: for DIR /t/ds that is /t/src.
  std::string src = std::string(dir) + "/../src/";
  ProfileRecord p = Memo();
  layout::PutU16(p.bytes, lp::kVersionNumber, static_cast<uint16_t>(versions));
  if (InsPro(p, (src + "current").c_str(), nullptr, kInsProKeepVersion, err) != kDone) return 1;
  // Memo() set no number, location or file name; they are read from p only after InsPro has
  // succeeded.
  DocNumber doc = ProfileDocNumber(p);
  const char* location = layout::FieldPtr(p.bytes, lp::kLocation);
  // The highest version is the file InsPro has just stored, so it only gets a record. Each lower
  // one is first copied in from "older": with VERSIONS 3, versions 1 and 2 are copies and version
  // 3 is the document's own file.
  for (int v = 1; v <= versions; ++v) {
    char name[69];
    if (v == versions) {
      std::snprintf(name, sizeof name, "%.68s", layout::FieldPtr(p.bytes, lp::kFile));
    } else {
      // Document 12, version 1 becomes "00000012.001".
      std::snprintf(name, sizeof name, "%08u.%03d", doc, v);
      if (OamCopy(doc, static_cast<uint16_t>(v), src.c_str(), "older", location, name,
                  kOamCopyIn, err) != kDone)
        return 1;
    }
    // The record is written only once its file is in place, so a failed copy leaves no version
    // record pointing at nothing.
    VersionRecord rec = VersionKey(doc, static_cast<uint16_t>(v));
    SetVersionFileName(rec, name);
    if (EngRawInsert(kTabVersion, rec.bytes) != 0) return 1;
  }
  // Printed only after every step has succeeded, so a script that reads a number has a complete
  // document.
  std::printf("%u\n", doc);
  return 0;
}

// UpdPro of a change of one text field (type or author).
int ChangeField(const char* dir, DocNumber doc, layout::Field field, const char* value) {
  // The stored record is read first and kept unchanged as the old state; the new one is a copy
  // that differs in the one field, so UpdPro sees a single change.
  if (Open(dir) != 0) return 1;
  ProfileRecord old{};
  if (ReadProfile(doc, old.bytes, err) != kDone) return 1;
  ProfileRecord changed = old;
  layout::PutText(changed.bytes, field, value);
  // Whatever UpdPro returns is printed and the command still returns 0; a script must read the
  // result line to learn of a refusal.
  std::printf("result %d\n", UpdPro(old, changed, 0, err));
  return 0;
}

// main has already parsed the flags as hex, so "10" arrives as 16. As with ChangeField, a result
// other than kDone shows only in the printed line.
int Insert(const char* dir, const char* source, unsigned flags) {
  if (Open(dir) != 0) return 1;
  ProfileRecord p = Memo();
  std::printf("result %d\n", InsPro(p, source, "driver comment", flags, err));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A duplicate of descriptor 2 is used, so closing this stream leaves standard error itself open.
  err = StreamFromFile(fdopen(dup(2), "w"), "stderr");
  // Stays 2 when no command matches; a command that could not finish gives 1. The argument counts
  // below include the program's name and the command.
  int rc = 2;
  if (argc == 4 && std::strcmp(argv[1], "setup") == 0)
    rc = Setup(argv[2], std::atoi(argv[3]));
  else if (argc == 5 && std::strcmp(argv[1], "chgtype") == 0)
    rc = ChangeField(argv[2], static_cast<DocNumber>(std::strtoul(argv[3], nullptr, 10)),
                     lp::kType, argv[4]);
  else if (argc == 5 && std::strcmp(argv[1], "chgauthor") == 0)
    rc = ChangeField(argv[2], static_cast<DocNumber>(std::strtoul(argv[3], nullptr, 10)),
                     lp::kAuthor, argv[4]);
  else if (argc == 5 && std::strcmp(argv[1], "insert") == 0)
    rc = Insert(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 16)));
  else
    std::fprintf(stderr, "usage: ql-test-docfiles setup|chgtype|chgauthor|insert ...\n");
  // Also reached after a command failed halfway with the dataset open. The stream goes last
  // because CloseDataset may still report to it.
  if (open_) CloseDataset(&open_, kHowReport, err);
  EngShutdown(2);
  CloseStream(err);
  return rc;
}
