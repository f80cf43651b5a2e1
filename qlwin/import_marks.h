// Inside the engine: the tables of the import marks (qlwin/qlwin_import.h).
#pragma once

#include <sqlite3.h>

// Makes the import marks' tables when the dataset lacks them (at every
// open). 0 or a negative detail.
int ImportMarksCreateSchema(sqlite3* db);
