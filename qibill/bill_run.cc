// One billing run (bill_run.h): the command line, the dataset, the state
// record, the batches.
#include "qibill/bill_run.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/engine/engine_error_text.h"
#include "qlwin/layout/activity.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/string_numbers.h"
#include "qibill/bill_file.h"
#include "qibill/bill_line.h"
#include "qibill/bill_paths.h"
#include "qibill/bill_state.h"
#include "qibill/bill_status.h"

namespace bill {

namespace {

constexpr const char* kStateName = "billing";
constexpr int kChunk = 512;                      // activity records read per engine call
constexpr size_t kWriteSize = 256 * 1024;        // lines gathered before a write
constexpr int64_t kBatchLimit = 64 << 20;        // most bytes one batch appends
constexpr size_t kLongestLine = 1024;            // no line is longer (fields are short)
constexpr auto kBatchTime = std::chrono::seconds(1);  // a batch is recorded at least this often
constexpr int kRetry = -1;                       // SettleState: read the state again

// QIBILL_BATCH_RECORDS=N ends a batch after N records too (0 or unset: no
// such limit): tests use it to get many batches, and so many points at
// which a run can be killed, out of few records.
int64_t BatchRecords() {
  const char* v = std::getenv("QIBILL_BATCH_RECORDS");
  long long n = v != nullptr ? std::atoll(v) : 0;
  return n > 0 ? n : INT64_MAX;
}

void Say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void SayEngine(const std::string& text, int rc) {
  std::string line = EngErrorReport(rc);
  std::fprintf(stderr, "%s\n%s", text.c_str(), line.c_str());
}

// A native text in the engine's character set (a path, a user code).
std::string Internal(const std::string& native) {
  std::vector<char> buf(native.size() + 1);
  std::memcpy(buf.data(), native.c_str(), native.size() + 1);
  EngConvertText(1, buf.data(), buf.size());
  return buf.data();
}

CustomKind KindOf(const unsigned char* control, int n) {
  char letter = static_cast<char>(layout::GetU8(control, layout::control::CustomType(n)));
  if (letter == '\0') return CustomKind::kNone;
  auto is = [&](int number) {
    char text[16];
    return EngGetString(number, text, sizeof text) > 0 && text[0] == letter && text[1] == '\0';
  };
  if (is(kStrCustomTextLetter)) return CustomKind::kText;
  if (is(kStrCustomNumberLetter)) return CustomKind::kNumber;
  if (is(kStrCustomDateLetter)) return CustomKind::kDate;
  return CustomKind::kNone;
}

class Run {
 public:
  Run(const Options& o, const std::atomic<bool>& stop) : o_(o), stop_(stop) {}
  int Bill();

 private:
  int ReadState();
  int SettleState();
  int Put(const State& next);
  int ReadChunk(int64_t after);
  int LookUp(uint32_t doc, const unsigned char** profile);
  int Batch(bool* more);

  const Options& o_;
  const std::atomic<bool>& stop_;
  std::string target_;
  Columns columns_;
  State state_;
  std::string state_text_;  // as stored; empty when nothing is
  bool has_state_ = false;
  BillFile file_;
  // The chunk of activity records read and not yet billed: [next_, count_).
  std::vector<int64_t> positions_ = std::vector<int64_t>(kChunk);
  std::vector<unsigned char> records_ = std::vector<unsigned char>(kChunk * layout::activity::kSize);
  int count_ = 0, next_ = 0;
  // The last profile looked up (activity of one document often comes together).
  uint32_t cached_doc_ = 0;
  int cached_ = 0;  // 0 none, 1 found, 2 not found
  std::vector<unsigned char> profile_ = std::vector<unsigned char>(layout::profile::kSize);
  std::string buffer_;
  int64_t billed_ = 0;
  const int64_t batch_records_ = BatchRecords();
};

int Run::ReadState() {
  std::vector<char> text(8192);
  int rc = EngGetProgramState(kStateName, text.data(), text.size());
  has_state_ = rc == 0;
  state_ = State();
  state_text_.clear();
  if (rc != 0) {
    if (EngGetLastError() == kEngNotFound) return kBilled;
    SayEngine("ERROR: Can't read what the dataset recorded as billed.", rc);
    return kEngineFailed;
  }
  state_text_ = text.data();
  if (!DecodeState(state_text_, &state_)) {
    Say("ERROR: The dataset's billing record is not one this library wrote: " + state_text_);
    return kEngineFailed;
  }
  return kBilled;
}

// Stores next over the state read; 0, or a status after a message.
int Run::Put(const State& next) {
  std::string text = EncodeState(next);
  int rc = EngPutProgramState(kStateName, has_state_ ? state_text_.c_str() : nullptr, text.c_str());
  if (rc != 0) {
    if (EngGetLastError() == kEngChangedByOther) {
      Say("Another billing run of this dataset billed meanwhile; this run stops.");
      return kOtherRun;
    }
    SayEngine("ERROR: The dataset could not record what was billed.", rc);
    return kStateFailed;
  }
  state_ = next;
  state_text_ = text;
  has_state_ = true;
  return kBilled;
}

// Brings an interrupted batch's file back to where the batch began. kRetry
// when the state was settled (or changed under us): read it again.
int Run::SettleState() {
  BillFile f;
  std::string error;
  const std::string& name = state_.file;
  switch (f.Open(name, false, &error)) {
    case BillFile::kOpened:
      break;
    case BillFile::kMissing:
      Say("The last billing run was interrupted while it wrote " + name +
          ", and that file is gone: the lines it holds after byte " +
          std::to_string(state_.size) +
          " are not recorded as billed. Put the file back and run again; if it is lost for good, "
          "create it empty to bill those records again. Nothing was billed.");
      return kFileDisagrees;
    case BillFile::kLocked:
      Say("The billing file " + name + " is being written by another billing run.");
      return kOtherRun;
    case BillFile::kFailed:
      Say(error);
      return kFileFailed;
  }
  // Holding the lock, look again: the writer may have finished just before.
  std::string seen = state_text_;
  EngCommit();  // no snapshot older than the lock
  if (int rc = ReadState(); rc != kBilled) return rc;
  if (state_text_ != seen || !state_.writing) return kRetry;
  int64_t size = f.Size(&error);
  if (size < 0) {
    Say(error);
    return kFileFailed;
  }
  if (size > state_.size + state_.limit) {
    Say("The billing file " + name + " has " + std::to_string(size - state_.size) +
        " bytes after byte " + std::to_string(state_.size) +
        ", where the interrupted billing run began its last lines; that run could write at most " +
        std::to_string(state_.limit) +
        ". Something else wrote to the file, so it is not cut back. Nothing was billed.");
    return kFileDisagrees;
  }
  if (size > state_.size) {
    if (!f.Truncate(state_.size, &error) || !f.Sync(&error)) {
      Say(error);
      return kFileFailed;
    }
    Say("The last billing run was interrupted: the " + std::to_string(size - state_.size) +
        " bytes it wrote to " + name + " without recording them were removed and are billed again.");
  }
  State done = state_;
  done.writing = false;
  done.limit = 0;
  if (size < done.size) done.size = size;
  int rc = Put(done);
  return rc == kBilled ? kRetry : rc;
}

int Run::ReadChunk(int64_t after) {
  next_ = 0;
  count_ = EngReadStoredActivity(after, kChunk, positions_.data(), records_.data());
  if (count_ >= 0) return kBilled;
  SayEngine("ERROR: Can't read the activity records.", count_);
  count_ = 0;
  return kEngineFailed;
}

int Run::LookUp(uint32_t doc, const unsigned char** profile) {
  if (cached_ == 0 || cached_doc_ != doc) {
    std::memset(profile_.data(), 0, profile_.size());
    layout::PutU32(profile_.data(), layout::profile::kDocNumber, doc);
    int rc = EngGetEqual(kTabProfile, 1, profile_.data());
    if (rc != 0 && EngGetLastError() != kEngNotFound) {
      SayEngine("ERROR: Can't read the profile of document " + std::to_string(doc) + ".", rc);
      cached_ = 0;
      return kEngineFailed;
    }
    cached_doc_ = doc;
    cached_ = rc == 0 ? 1 : 2;
  }
  *profile = cached_ == 1 ? profile_.data() : nullptr;
  return kBilled;
}

// One batch: recorded as begun, lines appended and synced, recorded as done.
// Begins with records in hand. *more: false when none is left.
int Run::Batch(bool* more) {
  std::string error;
  int64_t start = file_.Size(&error);
  if (start < 0) {
    Say(error);
    return kFileFailed;
  }
  State writing{true, state_.position, start, kBatchLimit, target_};
  if (int rc = Put(writing); rc != kBilled) return rc;
  buffer_.clear();
  if (start == 0) buffer_ = kHeader;
  int64_t written = 0, last = state_.position, lines = 0;
  auto deadline = std::chrono::steady_clock::now() + kBatchTime;
  int status = kBilled;
  *more = true;
  for (;;) {
    while (next_ < count_) {
      if (stop_.load(std::memory_order_relaxed) || lines >= batch_records_) break;
      if (written + static_cast<int64_t>(buffer_.size() + kLongestLine) > kBatchLimit) break;
      const unsigned char* rec = records_.data() + static_cast<size_t>(next_) * layout::activity::kSize;
      const unsigned char* profile;
      status = LookUp(layout::GetU32(rec, layout::activity::kDocNumber), &profile);
      if (status != kBilled) break;
      AppendBillLine(&buffer_, rec, profile, columns_);
      last = positions_[next_++];
      ++lines;
      if (buffer_.size() >= kWriteSize) {
        if (!file_.Append(buffer_.data(), buffer_.size(), &error)) {
          Say(error);
          return kFileFailed;  // left as "writing": the next run cuts it back
        }
        written += static_cast<int64_t>(buffer_.size());
        buffer_.clear();
      }
    }
    if (next_ < count_ || status != kBilled) break;  // stopped, full, or failed
    if (lines >= batch_records_) break;
    if (int rc = ReadChunk(last); rc != kBilled) {
      status = rc;
      break;
    }
    if (count_ == 0) {
      *more = false;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  if (lines == 0) buffer_.clear();  // nothing to bill after all (failed at once): not even a header
  if (!file_.Append(buffer_.data(), buffer_.size(), &error) || !file_.Sync(&error)) {
    Say(error);
    return kFileFailed;
  }
  written += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  if (int rc = Put(State{false, last, start + written, 0, target_}); rc != kBilled) return rc;
  billed_ += lines;
  return status;
}

int Run::Bill() {
  std::string error;
  if (!BillFilePath(o_.file, &target_, &error)) {
    Say(error);
    return kFileFailed;
  }
  unsigned char control[kControlSize];
  if (int rc = EngReadControl(control); rc != 0) {
    SayEngine("ERROR: Can't read control file.", rc);
    return kEngineFailed;
  }
  columns_.client = o_.client;
  columns_.matter = o_.matter;
  columns_.client_kind = KindOf(control, o_.client);
  columns_.matter_kind = KindOf(control, o_.matter);

  int rc;
  do {
    rc = ReadState();
    if (rc == kBilled && state_.writing) rc = SettleState();
  } while (rc == kRetry);
  if (rc != kBilled) return rc;

  if ((rc = ReadChunk(state_.position)) != kBilled) return rc;
  if (count_ == 0) {
    std::printf("Nothing to bill.\n");
    return kBilled;
  }
  switch (file_.Open(target_, true, &error)) {
    case BillFile::kOpened:
      break;
    case BillFile::kLocked:
      Say("The billing file " + target_ + " is being written by another billing run.");
      return kOtherRun;
    default:
      Say(error);
      return kFileFailed;
  }
  bool more = true;
  while (more && rc == kBilled && !stop_.load()) {
    // Every batch begins with records in hand, so that none is empty.
    if (next_ == count_ && (rc = ReadChunk(state_.position)) != kBilled) break;
    if (count_ == 0) {
      more = false;
      break;
    }
    rc = Batch(&more);
  }
  file_.Close();
  if (rc == kBilled) {
    std::printf("%lld activity record%s billed to %s%s\n", static_cast<long long>(billed_),
                billed_ == 1 ? "" : "s", target_.c_str(),
                more ? "; billing stopped, the rest is billed next time." : ".");
  }
  return rc;
}

}  // namespace

int RunBilling(const std::string& commandLine, const std::atomic<bool>& stop) {
  Options options;
  std::string error, data, strings;
  if (!ParseOptions(commandLine, &options, &error)) {
    Say(error);
    return kUsage;
  }
  if (!FindDataPath(options, &data, &error)) {
    Say(error);
    return kNoDataset;
  }
  if (!FindStrings(options, &strings, &error)) {
    Say(error);
    return kNoStrings;
  }
  std::string data_in = Internal(data), strings_in = Internal(strings), user_in = Internal(options.user);
  if (int rc = EngOpenDataset(data_in.c_str(), strings_in.c_str(), nullptr, user_in.c_str()); rc != 0) {
    std::string text = "ERROR: trying to open dataset " + data + "\n       QL string file was " + strings + ".";
    if (!options.user.empty()) text += "\n       User name was " + options.user + ".";
    SayEngine(text, rc);
    EngShutdown(2);
    return kNoDataset;
  }
  int status = Run(options, stop).Bill();
  if (int rc = EngCloseDataset(); rc != 0) {
    SayEngine("Error closing the dataset.", rc);
    if (status == kBilled) status = kStateFailed;
  }
  EngShutdown(2);
  std::fflush(stdout);
  return status;
}

}  // namespace bill
