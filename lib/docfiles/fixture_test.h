// A real dataset in a temporary directory for the docfiles tests: users,
// screens, document types and applications; helpers that store documents
// with several versions, list the storage root, read version records and
// inject engine faults.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"
#include "lib/testing/scratch.h"

class DocfilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file outside storage (dir/src/name) with the given content; returns
  // its full path.
  std::string SourceFile(const std::string& name, const std::string& content);

  // A profile ready for InsPro: zero record with type, application, author,
  // name and status Internal.
  ProfileRecord Blank(const char* type, const char* application, const char* author = "ALICE");

  // Stores a new Internal document with `versions` versions: the current
  // version's file through InsPro, the older ones copied into the same
  // Location under the engine's file rule, one version record each (the
  // current one carrying the profile's File). Returns the stored profile.
  ProfileRecord StoreDoc(const char* type, int versions, const char* application = "WORD");

  // Every regular file below the storage root, relative to it.
  std::set<std::string> StorageFiles() const;
  // Files of StorageFiles() that hold a temporary copy.
  std::vector<std::string> TempFiles() const;
  // Version number -> file name of the document's version records.
  std::map<int, std::string> Versions(DocNumber doc) const;
  // The stored profile (zero record when missing).
  ProfileRecord Read(DocNumber doc) const;
  bool Exists(DocNumber doc) const;
  // The storage-relative path of Location + File.
  std::string StoredPath(const char* location, const char* file) const;
  // The files that the dataset's records say exist: for every Internal
  // profile its Location + File and the files of its other versions.
  std::set<std::string> ReferencedFiles() const;
  // Problems found by the engine's integrity check (0 = clean).
  int IntegrityProblems() const;

  // QL_FAULT := faults (null clears it), counters restarted.
  void Fault(const char* faults);

  // Everything written to err so far.
  std::string Messages();

  qltest::ScratchDir scratch_;
  std::string dir_;      // dataset directory
  std::string storage_;  // storage root (resolved)
  Stream* err_ = nullptr;
  bool open_ = false;
};

// A text field of the record as a string.
std::string Text(const ProfileRecord& p, size_t offset);
