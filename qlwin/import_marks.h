// Inside the engine: the tables of the import marks (qlwin/qlwin_import.h).
#pragma once

// Makes the import marks' tables when the dataset lacks them (at every
// open). 0 or -1 (recorded).
int ImportMarksCreateSchema();

// Writes the import marks the open group holds (Engine::pending_marks),
// right before it commits. 0, or -1 (recorded) with the group rolled back.
int FlushImportMarks();
