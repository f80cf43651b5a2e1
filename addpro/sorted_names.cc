/*
 * Sorts names by an external merge: Add fills a chunk, Spill writes a full one out as a sorted
 * run, and Next merges the runs with the names still in memory. A heap of source indexes keeps the
 * source with the smallest head on top. The first Next sorts the chunk and builds the heap, so
 * each Add must come before it.
 */
#include "addpro/sorted_names.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

SortedNames::~SortedNames() {
  if (spill_ != nullptr) std::fclose(spill_);
}

void SortedNames::Add(const char* name) {
  chunk_.emplace_back(name);
  if (chunk_.size() >= chunkSize_ && !spillFailed_ && !Spill()) spillFailed_ = true;
}

// The full chunk, sorted, as one more run at the end of the temporary file.
// False (the chunk kept) when it cannot be written.
bool SortedNames::Spill() {
  std::sort(chunk_.begin(), chunk_.end());
  if (spill_ == nullptr && (spill_ = std::tmpfile()) == nullptr) return false;
  if (std::fseek(spill_, 0, SEEK_END) != 0) return false;
  Run run;
  run.begin = run.next = std::ftell(spill_);
  for (const std::string& n : chunk_)
    if (std::fwrite(n.c_str(), 1, n.size() + 1, spill_) != n.size() + 1) return false;
  // Refill reads through the descriptor, past the stdio buffer, so the bytes must have left that
  // buffer.
  if (std::fflush(spill_) != 0) return false;
  run.end = std::ftell(spill_);
  runs_.push_back(std::move(run));
  chunk_.clear();
  return true;
}

bool SortedNames::Refill(Run& run) {
  for (;;) {
    // A name cut by the block's end stays in the buffer until the next block brings its NUL.
    std::size_t end = run.buffer.find('\0');
    if (end != std::string::npos) {
      run.head.assign(run.buffer, 0, end);
      run.buffer.erase(0, end + 1);
      return true;
    }
    if (run.next >= run.end) return false;
    char block[kRunBuffer];
    std::size_t want = static_cast<std::size_t>(std::min<long>(run.end - run.next, kRunBuffer));
    ssize_t got = pread(fileno(spill_), block, want, run.next);
    if (got <= 0) return false;
    run.buffer.append(block, static_cast<std::size_t>(got));
    run.next += got;
  }
}

const std::string& SortedNames::Head(std::size_t source) const {
  return source < runs_.size() ? runs_[source].head : chunk_[taken_];
}

void SortedNames::StartMerge() {
  merging_ = true;
  std::sort(chunk_.begin(), chunk_.end());
  for (std::size_t i = 0; i < runs_.size(); ++i)
    if (Refill(runs_[i])) heap_.push_back(i);
  // With two runs, sources 0 and 1 are the runs and 2 is the chunk.
  if (!chunk_.empty()) heap_.push_back(runs_.size());
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](std::size_t a, std::size_t b) { return Later(a, b); });
}

bool SortedNames::Next(std::string* name) {
  if (!merging_) StartMerge();
  if (heap_.empty()) return false;
  auto later = [this](std::size_t a, std::size_t b) { return Later(a, b); };
  // The source leaves the heap before its head changes, because the comparisons read the current
  // heads.
  std::pop_heap(heap_.begin(), heap_.end(), later);
  const std::size_t source = heap_.back();
  *name = Head(source);
  bool more;
  if (source < runs_.size()) {
    more = Refill(runs_[source]);
  } else {
    ++taken_;
    more = taken_ < chunk_.size();
  }
  if (more)
    std::push_heap(heap_.begin(), heap_.end(), later);
  else
    heap_.pop_back();
  return true;
}
