// ExpandDocumentList: each item of the list in turn, as document numbers
// for the caller's routine.
#include <cstring>
#include <string>
#include <vector>

#include "lib/doclist/doclist.h"
#include "lib/doclist/doclist_internal.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_readahead.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"

namespace lp = layout::profile;

namespace {

struct Walk {
  DocumentRoutine routine;
  PrereadRoutine preread;  // instead of routine: ProcessDocumentList's walk
  void* context;
  Stream* err;
  bool handed = false;  // a document went to the routine

  int Call(DocNumber doc, ProfileRecord* profile = nullptr) {
    handed = true;
    return preread != nullptr ? preread(doc, profile, context) : routine(doc, context);
  }
};

// A read that found nothing more: no record with the key, or past the last.
bool NothingMore(int rc) {
  if (rc != kEngError) return false;
  int detail = EngGetLastError();
  return detail == kEngNotFound || detail == kEngNoNext || detail == kEngEndOfFile;
}

// An item that names no document: reported (and counted as refused: what
// it asked for was not done), and the walk goes on.
int InvalidNumber(Walk& walk, const char* text) {
  FilePrintf(walk.err, "Invalid Document Number. %s\n", text);
  CountRefusedItem();
  return 0;
}

// a-b, a- and -b: batches of at most 100 numbers, each collected before the
// routine sees any of them, so that the routine may write profiles. A range
// with a second "-" (1--5, 1-2-3), a number beyond 32 bits or an upper limit
// written as 0 (-0; the open end is "a-") is refused: read loosely, it would
// select every document.
int ExpandRange(Walk& walk, const char* item) {
  const char* dash = std::strchr(item, '-');
  const char* upper = dash + 1;
  DocNumber first = 0, last = 0;
  const char* end = nullptr;
  bool valid = ReadDocNumber(item, &first, &end) && end == dash &&
               ReadDocNumber(upper, &last, &end) && *end == '\0' &&
               (upper[0] == '\0' || last != 0);
  if (upper[0] == '\0') last = 0xFFFFFFFFu;
  if (!valid || first > last) {
    FilePrintf(walk.err, "Invalid Range. %s\n", item);
    CountRefusedItem();
    return 0;
  }
  // With a preread routine the batch keeps the profiles read: each goes to
  // the routine as read while the view mark says that a read now would
  // give the same; from the first change on, the rest of the batch is read
  // again one by one, as without read-ahead.
  const bool keep = walk.preread != nullptr;
  DocNumber batch[kRangeBatch];
  // Read straight into their places; the one after the batch lands in the
  // last place.
  std::vector<ProfileRecord> profiles(keep ? kRangeBatch + 1 : 0);
  ProfileRecord record{};
  bool more = true;
  int rc = 0;
  while (more && rc == 0) {
    uint64_t mark = 0;
    if (keep) {
      EngWatchProfiles(first, last);
      mark = EngViewMark();
    }
    ProfileRecord* at = keep ? &profiles[0] : &record;
    *at = ProfileRecord{};
    SetProfileDocNumber(*at, first);
    int read = EngGetEqual(kTabProfile, 1, at->bytes);
    if (read != 0 && NothingMore(read)) read = EngGetGreater(kTabProfile, at->bytes);
    int count = 0;
    if (keep && read == 0 && ProfileDocNumber(*at) <= last) {
      // The rest of the batch and the one after it in one engine call.
      int more_read = 0;
      read = EngGetNextProfiles(last, profiles[1].bytes, kRangeBatch, &more_read);
      // A failed read ends the batch after the ones read before it.
      count = read == 0 ? more_read : more_read + 1;
      for (int i = 0; i < count; ++i) batch[i] = ProfileDocNumber(profiles[i]);
      at = &profiles[count];
    }
    while (!keep && read == 0 && ProfileDocNumber(*at) <= last && count < kRangeBatch) {
      batch[count++] = ProfileDocNumber(*at);
      read = EngGetNext(kTabProfile, 1, at->bytes);
    }
    // A read that failed (a damaged dataset) is no end of the range: the
    // documents read so far are handled, then the walk stops, reported and
    // counted as a refused item (the rest of the range was not walked).
    bool failed = read != 0 && !NothingMore(read);
    if (failed) {
      FilePrintf(walk.err, "Error reading the profiles of range %s\n", item);
      ReportEngError(read, walk.err);
      CountRefusedItem();
    }
    more = !failed && read == 0 && ProfileDocNumber(*at) <= last && count > 0;
    if (more) first = ProfileDocNumber(*at);
    bool fresh = keep;
    for (int i = 0; i < count && rc == 0; ++i) {
      if (fresh && EngViewMark() != mark) fresh = false;
      // The routine may write its own document; any other of the batch
      // written meanwhile counts as a change.
      if (fresh) EngWatchProfiles(batch[i] + 1, last);
      rc = walk.Call(batch[i], fresh ? &profiles[i] : nullptr);
    }
    if (keep) EngWatchProfiles(1, 0);
    if (failed && rc == 0) rc = kFailed;
  }
  return rc;
}

// A file of document numbers: the first number of each line, of which only
// the first kDocListLineMax characters count (the rest of a longer line is
// passed over, never read as a line of its own). A number beyond 32 bits is
// reported and its line passed over.
int ExpandFile(Walk& walk, const char* name) {
  Stream* file = OpenLog(name, "r", "Document List", kOpenReport, walk.err);
  if (file == nullptr) {
    CountRefusedItem();
    return 0;
  }
  std::FILE* in = StreamFile(file);
  char line[kDocListLineMax];
  int rc = 0;
  int c = 0;
  while (rc == 0 && c != EOF) {
    size_t length = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
      any = true;
      if (length < sizeof line) line[length++] = static_cast<char>(c);
    }
    if (c == EOF && !any) break;  // the end of the file, not an empty last line
    DocNumber doc = 0;
    if (LineDocNumber(line, length, &doc)) {
      rc = walk.Call(doc);
    } else {
      std::string text(line, length);
      InvalidNumber(walk, text.c_str());
    }
  }
  CloseLog(file);
  return rc;
}

// A QuickSeek string, joined over the following items until its
// parentheses balance. *next is the index of the last item consumed.
int ExpandSearch(Walk& walk, const char* const* items, int* next) {
  int i = *next;
  std::string text;
  int balance = 0;
  for (;;) {
    const char* item = items[i];
    if (!text.empty()) text.push_back(' ');
    text += item;
    for (const char* p = item; *p != '\0'; ++p) balance += (*p == '(') - (*p == ')');
    if (balance <= 0 || items[i + 1] == nullptr || items[i + 1][0] == '\0') break;
    ++i;
  }
  *next = i;
  if (balance > 0) {
    LogMsg(walk.err, "ERROR: QuickSeek string missing close parentheses.  %s", text.c_str());
    CountRefusedItem();
    return kListItemRefused;
  }
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  if (chars >= static_cast<size_t>(kSearchTextMax)) {
    LogMsg(walk.err, "ERROR: Search string too long. %s", text.c_str());
    CountRefusedItem();
    return kListItemRefused;
  }
  char internal[4 * kSearchTextMax + 1];
  std::strncpy(internal, text.c_str(), sizeof internal - 1);
  internal[sizeof internal - 1] = '\0';
  ConvertText(kToInternal, internal, sizeof internal);

  int hits = 0;
  uint32_t* list = nullptr;
  int rc = EngSearch(0, &hits, kSearchMaxHits, &list, internal);
  if (rc != 0) {
    LogMsg(walk.err, "Error searching for %s", text.c_str());
    ReportEngError(rc, walk.err);
    CountRefusedItem();
    return 0;
  }
  for (int h = 0; h < hits; ++h) walk.Call(list[h]);
  if (hits > 0) {
    rc = EngFreeSearch(&list);
    if (rc != 0) {
      LogMsg(walk.err, "Error Freeing Search Results.");
      ReportEngError(rc, walk.err);
    }
  }
  return 0;
}

bool ProfileExists(DocNumber doc) {
  ProfileRecord record{};
  SetProfileDocNumber(record, doc);
  return EngGetEqual(kTabProfile, 1, record.bytes) == 0;
}

// WL: the 20 entries of the user's WorkList that have a profile.
int ExpandWorkList(Walk& walk, const char* userCode) {
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, userCode != nullptr ? userCode : "");
  EngNormalizeKey(layout::FieldPtr(user, layout::user::kCode));
  int rc = EngGetEqual(kTabUser, 1, user);
  if (rc != 0) {
    FilePrintf(walk.err, "Error in finding user %s\n", NativeCopy(userCode).c_str());
    ReportEngError(rc, walk.err);
    CountRefusedItem();
    return 0;
  }
  DocNumber entries[kWorkListEntries];
  for (int i = 0; i < kWorkListEntries; ++i)
    entries[i] = layout::GetU32(user, layout::user::WorkList(i));
  int result = 0;
  for (DocNumber doc : entries) {
    if (doc == 0 || !ProfileExists(doc)) continue;
    result = walk.Call(doc);
  }
  return result;
}

// CD n: every document of n's compound (or n alone when it has none).
int ExpandCompound(Walk& walk, const char* item) {
  DocNumber doc = 0;
  if (!ReadDocNumber(item + 2, &doc)) return InvalidNumber(walk, item);
  ProfileRecord record{};
  SetProfileDocNumber(record, doc);
  // No such document: nothing to walk, and nothing said, but the run did
  // not do what the item asked.
  if (EngGetEqual(kTabProfile, 1, record.bytes) != 0) {
    CountRefusedItem();
    return 0;
  }
  DocNumber compound = ProfileCompoundNumber(record);
  if (compound == 0) return walk.Call(doc);

  // The members are collected first: the routine reads (and may write or
  // delete) profiles, which moves the table's cursor.
  std::vector<DocNumber> members;
  ProfileRecord probe{};
  layout::PutU32(probe.bytes, lp::kCompoundNumber, compound);
  int read = EngGetEqual(kTabProfile, 2, probe.bytes);
  while (read == 0 && ProfileCompoundNumber(probe) == compound) {
    members.push_back(ProfileDocNumber(probe));
    read = EngGetNext(kTabProfile, 2, probe.bytes);
  }
  int result = 0;
  for (DocNumber member : members) result = walk.Call(member);
  return result;
}

bool AtEnd(const char* item) { return item == nullptr || item[0] == '\0'; }

}  // namespace

namespace {

int Expand(Walk& walk, const char* const* items, const char* userCode) {
  StartTally();
  int result = 0;
  for (int i = 0; items != nullptr && !AtEnd(items[i]); ++i) {
    const char* item = items[i];
    switch (ClassifyDocListItem(item)) {
      case DocListItemKind::Search: result = ExpandSearch(walk, items, &i); break;
      case DocListItemKind::WorkList: result = ExpandWorkList(walk, userCode); break;
      case DocListItemKind::Compound: result = ExpandCompound(walk, item); break;
      case DocListItemKind::File: result = ExpandFile(walk, item); break;
      case DocListItemKind::Range: result = ExpandRange(walk, item); break;
      case DocListItemKind::Number: {
        DocNumber doc = 0;
        result = ReadDocNumber(item, &doc) ? walk.Call(doc) : InvalidNumber(walk, item);
        break;
      }
    }
    if (result != 0) break;
  }
  return walk.handed ? result : NoDocuments;
}

}  // namespace

int ExpandDocumentList(const char* const* items, DocumentRoutine routine, void* context,
                       const char* userCode, Stream* err) {
  Walk walk{routine, nullptr, context, err};
  return Expand(walk, items, userCode);
}

int ExpandDocumentListPreread(const char* const* items, PrereadRoutine routine, void* context,
                              const char* userCode, Stream* err) {
  Walk walk{nullptr, routine, context, err};
  return Expand(walk, items, userCode);
}
