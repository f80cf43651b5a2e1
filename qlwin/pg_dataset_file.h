// The file dataset.pg: what makes a directory a dataset whose tables live on
// a PostgreSQL server. Two lines of text:
//   server=<libpq connection string, no password>
//   schema=<the dataset's schema on that server>
// The directory keeps the storage root beside it, as for dataset.db.
#pragma once

#include <string>

struct PgDatasetFile {
  std::string server;
  std::string schema;
};

// Reads dir's dataset.pg (dir with its "/"). 0, or -1 recorded.
int ReadPgDatasetFile(const std::string& dir, PgDatasetFile* out);
// Writes it anew (it must not exist), synced. 0, or -1 recorded.
int WritePgDatasetFile(const std::string& dir, const PgDatasetFile& file);
