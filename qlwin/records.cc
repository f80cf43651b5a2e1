// Record operations: cursor reads, insert, delete, optimistic update.
//
// A cursor is (key, key bytes, row id). EngGetNext/EngGetPrev ask the back
// end for "the first row after (key bytes, row id) in key order"; the back
// end keeps a walk going (qlwin/store_backend.h), so that a walk costs one
// step per record rather than one seek.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/read_ahead.h"
#include "qlwin/store.h"
#include "qlwin/storage_hooks.h"

namespace {

// Looks up the table and key of a call. 0, or -1/-3 (-112 without a dataset).
// A call on table 21 first stores the activity records the group holds, so
// that it sees them (and an insert comes after them).
int Resolve(int table, int key, const TableDef** t, const KeyDef** k) {
  if (RequireOpen() != 0) return -1;
  *t = FindTable(table);
  if (*t == nullptr) return StoreFail(kEngInvalidParam);
  if (table == kTabActivity && FlushActivity() != 0) return -1;
  if (k == nullptr) return 0;
  *k = key == 0 ? &(*t)->keys[0] : FindKey(**t, key);
  if (*k == nullptr) return StoreFail(kEngInvalidParam);
  return 0;
}

// Places the table's cursor under key k on the record the back end read
// (in TheEngine()->scratch) and copies it out. 0, or -1/-9 for a record of
// the wrong size.
int Place(const TableDef& t, const KeyDef& k, int64_t id, void* out) {
  Engine* e = TheEngine();
  if (e->scratch.size() != static_cast<size_t>(t.size)) return StoreFail(kEngDataError);
  std::memcpy(out, e->scratch.data(), t.size);
  Cursor& c = e->tables[t.number].cursor;
  c.positioned = true;
  c.on_record = true;
  c.key = k.number;
  c.rec.swap(e->scratch);
  c.keyval = EncodeKey(k, c.rec.data());
  c.rowid = id;
  return 0;
}

// Reads with the back end into the scratch record: 1 found (*id), 0 none, -1.
int Read(const TableDef& t, const KeyDef& k, StoreSeek op, const std::string& keyval, int64_t id,
         int64_t* out_id) {
  return TheStore()->ReadRecord(t, k, op, keyval, id, out_id, &TheEngine()->scratch);
}

// Moves the cursor of table t one record in direction dir (+1 next, -1 prev)
// under key k, inside an engine call.
int StepOne(const TableDef& t, const KeyDef& k, void* record, int dir) {
  int end = dir > 0 ? kEngNoNext : kEngBeginningOfFile;
  Cursor& c = TheEngine()->tables[t.number].cursor;
  if (!c.positioned) return StoreFail(dir > 0 ? kEngNoPrior : kEngBeginningOfFile);
  std::string kv = c.key == k.number ? c.keyval : EncodeKey(k, c.rec.data());
  int64_t id = 0;
  int r = Read(t, k, dir > 0 ? StoreSeek::kNext : StoreSeek::kPrev, kv, c.rowid, &id);
  if (r < 0) return -1;
  if (r == 0) {
    // At the end the cursor stays where it was, now under this key.
    c.key = k.number;
    c.keyval = kv;
    return StoreFail(end);
  }
  return Place(t, k, id, record);
}

int Step(int table, int key, void* record, int dir, const char* name) {
  ApiCall call;
  int frc;
  if (FaultCheck(name, &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  return StepOne(*t, *k, record, dir);
}

// Finds the stored row of rec's primary key: 1 with *id (the stored
// record in the scratch record), 0 when there is none, -1 on error.
int FindByPrimary(const TableDef& t, const void* rec, int64_t* id) {
  const KeyDef& pk = t.keys[0];
  return Read(t, pk, StoreSeek::kEqual, EncodeKey(pk, rec), 0, id);
}

// The engine's side effect of an insert: the activity record.
int AfterInsert(int table, const void* rec) {
  if (table == kTabProfile) {
    uint32_t doc = layout::GetU32(rec, layout::profile::kDocNumber);
    return WriteActivity(doc, "Profile added", layout::GetU16(rec, layout::profile::kVersionNumber));
  }
  if (table == kTabVersion) {
    uint16_t v = layout::GetU16(rec, layout::version::kVersion);
    char text[32];
    std::snprintf(text, sizeof text, "Version %u added", static_cast<unsigned>(v));
    return WriteActivity(layout::GetU32(rec, layout::version::kDocNumber), text, v);
  }
  return 0;
}

int DoInsert(int table, const void* record, bool side_effects) {
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  // One INSERT (the activity record is held until the group commits).
  if (StoreWriteBeginSingle() != 0) return -1;
  int64_t rowid = 0;
  int rc = TheStore()->InsertRecord(*t, record, &rowid);
  if (rc == 0 && table == kTabProfile)
    ViewProfileWritten(layout::GetU32(record, layout::profile::kDocNumber));
  if (rc == 0 && side_effects) rc = AfterInsert(table, record);
  rc = StoreWriteEnd(rc);
  if (rc != 0) return rc;
  if (side_effects) {
    Cursor& c = TheEngine()->tables[table].cursor;
    c.positioned = true;
    c.on_record = true;
    c.key = t->keys[0].number;
    c.rec.assign(static_cast<const char*>(record), t->size);
    c.keyval = EncodeKey(t->keys[0], record);
    c.rowid = rowid;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers for the rest of the engine

int StoreGet(int table, int key, const void* keyrec, void* out) {
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  int64_t id = 0;
  std::string rec;
  int r = TheStore()->ReadRecord(*t, *k, StoreSeek::kEqual, EncodeKey(*k, keyrec), 0, &id, &rec);
  if (r < 0) return -1;
  if (r == 0) return StoreFail(kEngNotFound);
  if (rec.size() != static_cast<size_t>(t->size)) return StoreFail(kEngDataError);
  std::memcpy(out, rec.data(), t->size);
  return 0;
}

int WriteActivity(uint32_t doc, const char* text, uint16_t version) {
  namespace a = layout::activity;
  unsigned char rec[a::kSize] = {};
  layout::PutU32(rec, a::kDocNumber, doc);
  layout::PutU32(rec, a::kTime, static_cast<uint32_t>(std::time(nullptr)));
  layout::PutText(rec, a::kUser, StoreUser().c_str());
  layout::PutText(rec, a::kText, text);
  layout::PutU16(rec, a::kVersion, version);
  std::vector<unsigned char>& held = TheEngine()->pending_activity;
  held.insert(held.end(), rec, rec + a::kSize);
  return 0;
}

int InsertHeldActivity() {
  Engine* e = TheEngine();
  std::vector<unsigned char> held;
  held.swap(e->pending_activity);
  e->activity_mark = 0;
  return TheStore()->InsertActivity(held.data(), held.size() / layout::activity::kSize);
}

// ---------------------------------------------------------------- public

int EngGetEqual(int table, int key, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetEqual", &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  Cursor& c = TheEngine()->tables[table].cursor;
  int64_t id = 0;
  int r = Read(*t, *k, StoreSeek::kEqual, EncodeKey(*k, record), 0, &id);
  c.sought_key = k->number;  // for EngGetGreater; a failed read leaves the place unchanged
  if (r < 0) return -1;
  if (r == 0) return StoreFail(kEngNotFound);
  return Place(*t, *k, id, record);
}

int EngGetGreater(int table, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetGreater", &frc)) return frc;
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  Cursor& c = TheEngine()->tables[table].cursor;
  int kn = c.sought_key != 0 ? c.sought_key : c.key;
  const KeyDef* k = kn != 0 ? FindKey(*t, kn) : &t->keys[0];
  int64_t id = 0;
  int r = Read(*t, *k, StoreSeek::kGreater, EncodeKey(*k, record), 0, &id);
  if (r < 0) return -1;
  if (r == 0) return StoreFail(kEngNoNext);
  return Place(*t, *k, id, record);
}

int EngGetNext(int table, int key, void* record) { return Step(table, key, record, +1, "EngGetNext"); }

int EngGetNextProfiles(uint32_t last, void* records, int max, int* count) {
  ApiCall call;
  if (count == nullptr) return StoreFail(kEngInvalidParam);
  *count = 0;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(kTabProfile, 1, &t, &k) != 0) return -1;
  if (records == nullptr || max < 0) return StoreFail(kEngInvalidParam);
  unsigned char* at = static_cast<unsigned char*>(records);
  for (int i = 0; i < max; ++i, at += t->size) {
    // Each read is an EngGetNext to the fault tables as well.
    int frc;
    if (FaultCheck("EngGetNext", &frc)) return frc;
    if (int rc = StepOne(*t, *k, at, +1); rc != 0) return rc;
    ++*count;
    if (layout::GetU32(at, layout::profile::kDocNumber) > last) break;
  }
  return 0;
}

int EngGetPrev(int table, int key, void* record) { return Step(table, key, record, -1, "EngGetPrev"); }

int EngGetLast(int table, int key, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetLast", &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  int64_t id = 0;
  int r = Read(*t, *k, StoreSeek::kLast, std::string(), 0, &id);
  if (r < 0) return -1;
  if (r == 0) return StoreFail(kEngBeginningOfFile);
  return Place(*t, *k, id, record);
}

int EngInsert(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngInsert", &frc)) return frc;
  return DoInsert(table, record, true);
}

int EngRawInsert(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRawInsert", &frc)) return frc;
  return DoInsert(table, record, false);
}

int EngDelete(int table) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngDelete", &frc)) return frc;
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  TableState& ts = TheEngine()->tables[table];
  Cursor& c = ts.cursor;
  if (!c.on_record) return StoreFail(kEngNoPrior);
  // A profile takes its comment and versions along; any other record is one DELETE.
  if ((table == kTabProfile ? StoreWriteBegin() : StoreWriteBeginSingle()) != 0) return -1;
  // Only the record as it was read: a record another process changed since
  // is not deleted blind.
  int rc = 0;
  int r = TheStore()->DeleteRecord(*t, c.rowid, c.rec);
  if (r < 0) {
    rc = -1;
  } else if (r == 0) {
    int exists = TheStore()->RecordExists(*t, c.rowid);
    rc = exists < 0 ? -1 : StoreFail(exists == 1 ? kEngChangedByOther : kEngNotFound);
  }
  std::string kept;  // files that stay because another document names them
  if (rc == 0 && table == kTabProfile) {
    // The profile's comment and versions go with it; its activity stays.
    // The storage hook runs first: it still reads the version records to
    // find the files to remove.
    const void* rec = c.rec.data();
    uint32_t doc = layout::GetU32(rec, layout::profile::kDocNumber);
    ViewProfileWritten(doc);
    rc = StorageOnProfileDelete(doc, rec, &kept);
    if (rc == 0) {
      Sql v("DELETE FROM versions WHERE id BETWEEN ?1 AND ?2");
      v.BindInt(1, static_cast<int64_t>(doc) << 16);
      v.BindInt(2, (static_cast<int64_t>(doc) << 16) | 0xFFFF);
      rc = v.Run("delete");
    }
    if (rc == 0) {
      Sql m("DELETE FROM comments WHERE doc = ?1");
      m.BindInt(1, doc);
      rc = m.Run("delete");
    }
    // The number is never drawn again for a new document (its activity stays).
    if (rc == 0) rc = RaiseCounter(doc);
    if (rc == 0)
      rc = WriteActivity(doc, "Profile deleted", layout::GetU16(rec, layout::profile::kVersionNumber));
    if (rc == 0) TheEngine()->my_locks.erase(doc);
  }
  rc = StoreWriteEnd(rc);
  if (rc == 0) c.on_record = false;  // the cursor stays in the gap
  if (rc == 0 && !kept.empty()) {
    StoreFail(kEngOwnText, kept);
    return kEngWarning;
  }
  return rc;
}

namespace {

// Why a rewrite of asRead found nothing to rewrite: -1/-101 when the record
// is gone, -1/-110 when it is there but differs from asRead.
int WhyNotRewritten(const TableDef& t, const void* asRead) {
  int64_t id = 0;
  int rc = FindByPrimary(t, asRead, &id);
  if (rc < 0) return rc;
  return StoreFail(rc == 0 ? kEngNotFound : kEngChangedByOther);
}

// The engine's side of a rewritten profile: the counter when its number
// changed, the activity record (not for raw rewrites), the storage hook.
int AfterRewrite(const void* asRead, const void* changed, bool raw) {
  namespace p = layout::profile;
  uint32_t doc = layout::GetU32(changed, p::kDocNumber);
  if (asRead != nullptr) {
    uint32_t old = layout::GetU32(asRead, p::kDocNumber);
    if (old != doc && RaiseCounter(old) != 0) return -1;
  }
  if (!raw && WriteActivity(doc, "Profile changed", layout::GetU16(changed, p::kVersionNumber)) != 0)
    return -1;
  StorageOnProfileChanged(doc);
  return 0;
}

// QL_update: compare-and-write of asRead -> changed. *id receives the row id.
int Rewrite(const TableDef& t, const void* asRead, const void* changed, int64_t* id) {
  unsigned changing = 0;
  for (int i = 0; i < t.key_count; ++i)
    if (EncodeKey(t.keys[i], changed) != EncodeKey(t.keys[i], asRead)) changing |= 1u << i;
  int r = TheStore()->RewriteRecord(t, asRead, changed, changing, id);
  if (r < 0) return -1;
  return r == 1 ? 0 : WhyNotRewritten(t, asRead);
}

// EngRawUpdate: replaces the record with changed's primary key, every key
// column written. *id receives the row id.
int RawRewrite(const TableDef& t, const void* changed, int64_t* id) {
  int rc = FindByPrimary(t, changed, id);
  if (rc != 1) return rc == 0 ? StoreFail(kEngNotFound) : rc;
  return TheStore()->ReplaceRecord(t, *id, changed);
}

// QL_update and EngRawUpdate: asRead null = replace without comparing and
// without an activity record.
int DoUpdate(int table, const void* asRead, const void* changed) {
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (changed == nullptr) return StoreFail(kEngInvalidParam);
  bool raw = asRead == nullptr;
  // One UPDATE, unless a profile's number changes (the old number then
  // raises the counter as well).
  namespace p = layout::profile;
  bool single = table != kTabProfile || raw ||
                layout::GetU32(asRead, p::kDocNumber) == layout::GetU32(changed, p::kDocNumber);
  if ((single ? StoreWriteBeginSingle() : StoreWriteBegin()) != 0) return -1;
  int64_t id = 0;
  int rc = raw ? RawRewrite(*t, changed, &id) : Rewrite(*t, asRead, changed, &id);
  if (rc == 0 && table == kTabProfile) {
    ViewProfileWritten(layout::GetU32(changed, p::kDocNumber));
    if (!raw) ViewProfileWritten(layout::GetU32(asRead, p::kDocNumber));
    rc = AfterRewrite(asRead, changed, raw);
  }
  if (rc == 0) {
    // A later EngDelete of the record last read sees it as rewritten (its
    // row id follows a changed row-id key); the cursor's place stays.
    Cursor& c = TheEngine()->tables[table].cursor;
    int64_t old_id = t->keys[0].rowid ? KeyInteger(EncodeKey(t->keys[0], raw ? changed : asRead)) : id;
    if (c.on_record && c.rowid == old_id) {
      c.rec.assign(static_cast<const char*>(changed), t->size);
      c.rowid = id;
    }
  }
  return StoreWriteEnd(rc);
}

}  // namespace

int QL_update(int table, const void* asRead, const void* changed) {
  ApiCall call;
  int frc;
  if (FaultCheck("QL_update", &frc)) return frc;
  if (asRead == nullptr) return StoreFail(kEngInvalidParam);
  return DoUpdate(table, asRead, changed);
}

int EngRawUpdate(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRawUpdate", &frc)) return frc;
  return DoUpdate(table, nullptr, record);
}
