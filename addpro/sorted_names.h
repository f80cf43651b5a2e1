// Names taken in byte order in bounded memory: a directory of a million
// files is read once (so the set of names is the one the directory held
// then), and its names come out sorted while the memory held stays the same
// whatever their number. Up to kChunk names are sorted in memory; beyond
// that, each full chunk is sorted and written to an unnamed temporary file
// ($TMPDIR, else /tmp) as a run, and the runs are merged as the names are
// taken, each read through a small buffer of its own. Should the temporary
// file fail (no room), the names not written stay in memory: nothing is
// lost, only the bound.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class SortedNames {
 public:
  static constexpr std::size_t kChunk = 1024;       // names sorted in memory
  static constexpr std::size_t kRunBuffer = 1024;   // bytes read at once from a run

  // `chunk`: names kept in memory before a run is written (tests use few).
  explicit SortedNames(std::size_t chunk = kChunk) : chunkSize_(chunk < 1 ? 1 : chunk) {}
  ~SortedNames();
  SortedNames(const SortedNames&) = delete;
  SortedNames& operator=(const SortedNames&) = delete;

  // Adds a name (no NUL in it).
  void Add(const char* name);
  // After the last Add: the next name in byte order into *name; false when
  // none is left. Duplicates come out as often as they went in.
  bool Next(std::string* name);
  // The number of runs written to the temporary file (0: all in memory).
  std::size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    long begin = 0, end = 0;   // the run's bytes in the temporary file
    long next = 0;             // file offset of the buffer's end
    std::string buffer;        // bytes read and not taken yet
    std::string head;          // the run's smallest name not taken
  };
  bool Spill();
  bool Refill(Run& run);       // head := the run's next name; false at its end
  void StartMerge();
  // The merge's sources: runs_[i], and runs_.size() for the names in memory.
  const std::string& Head(std::size_t source) const;
  bool Later(std::size_t a, std::size_t b) const { return Head(a) > Head(b); }

  std::size_t chunkSize_;
  std::vector<std::string> chunk_;
  std::size_t taken_ = 0;       // names of chunk_ handed out (no runs)
  std::FILE* spill_ = nullptr;
  std::vector<Run> runs_;
  std::vector<std::size_t> heap_;  // runs with a head, smallest first
  bool merging_ = false;
  bool spillFailed_ = false;
};
