// The library's exit codes. Programs add their own from 10 up.
#pragma once

constexpr int kExitNormal = 0;         // normal end (also a refused second copy)
constexpr int kExitUsage = 1;          // usage text shown
constexpr int kExitNoFile = 2;         // a file that must open did not, or command line too complex
constexpr int kExitAbort = 3;          // user abort, window closed (signal), no key at a wait
constexpr int kExitNoMemory = 4;       // out of memory
constexpr int kExitNoString = 5;       // a string missing from the strings file
constexpr int kExitDatasetClose = 7;   // closing the dataset or a file-handle exchange failed
constexpr int kExitNoDataset = 8;      // no data path, or the dataset did not open
constexpr int kExitFatal = 9;          // FatalMsg with code 0; unreadable control record
