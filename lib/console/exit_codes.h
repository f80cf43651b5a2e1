// The exit codes every program shares (the README's table). Programs add
// their own from 10 up.
#pragma once

constexpr int kExitNormal = 0;         // normal end: everything asked was done
constexpr int kExitUsage = 1;          // usage text shown
constexpr int kExitNoFile = 2;         // a file that must open did not, or command line too complex
constexpr int kExitAbort = 3;          // user abort, window closed (signal), no key at a wait
constexpr int kExitNoMemory = 4;       // out of memory
constexpr int kExitNoString = 5;       // a string missing from the strings file
constexpr int kExitAnotherCopy = 6;    // another copy runs for this user; nothing done
constexpr int kExitDatasetClose = 7;   // closing the dataset or a file-handle exchange failed
constexpr int kExitNoDataset = 8;      // no data path, or the dataset did not open
constexpr int kExitFatal = 9;          // FatalMsg with code 0; unreadable control record
constexpr int kExitSomeFailed = 20;    // the run finished, but documents, lines or files failed
