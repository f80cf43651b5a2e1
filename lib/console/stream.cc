#include <cstring>

#include "lib/console/stream_impl.h"

namespace {
constinit Stream g_stdout{Stream::kScreenOut};
constinit Stream g_stderr{Stream::kScreenErr};

FileStream* AsFile(Stream* s) {
  return s && s->kind == Stream::kFile ? static_cast<FileStream*>(s) : nullptr;
}

// Moves the held text into the file (stdio buffer). False when the write
// failed; the text is dropped either way (it cannot be written twice).
bool WriteHeldText(FileStream* f) {
  if (f->held_text.empty()) return true;
  std::size_t n = std::fwrite(f->held_text.data(), 1, f->held_text.size(), f->file);
  bool ok = n == f->held_text.size();
  f->held_text.clear();
  return ok;
}
}  // namespace

Stream* const StdOut = &g_stdout;
Stream* const StdErr = &g_stderr;

bool IsScreenStream(const Stream* s) { return s == StdOut || s == StdErr; }

Stream* StreamFromFile(std::FILE* file, const char* name) {
  auto* s = new FileStream;
  s->kind = Stream::kFile;
  s->file = file;
  s->name = name ? name : "";
  return s;
}

std::FILE* StreamFile(Stream* s) {
  FileStream* f = AsFile(s);
  return f ? f->file : nullptr;
}

const char* StreamName(const Stream* s) {
  if (s && s->kind == Stream::kFile) return static_cast<const FileStream*>(s)->name.c_str();
  return "";
}

void StreamWrite(Stream* s, const char* text) {
  if (!s) return;
  if (IsScreenStream(s)) {
    ScreenWriteText(text);
    return;
  }
  FileStream* f = AsFile(s);
  if (f->held && (f->gate == nullptr || f->gate(s, f->gate_ctx))) {
    f->held_text += text;
    return;
  }
  // Not held, or the gate says nothing needs holding now: what is held (if
  // the gate left any) goes first, so the file keeps the order of writing.
  WriteHeldText(f);
  std::fputs(text, f->file);
}

bool StreamIsHeld(const Stream* s) {
  return s && s->kind == Stream::kFile && static_cast<const FileStream*>(s)->held;
}

int StreamRelease(Stream* s) {
  FileStream* f = AsFile(s);
  if (!f || !f->held) return 0;
  // Flushed even with nothing held: text a gate let through since the last
  // release is on disk after it too.
  bool ok = WriteHeldText(f);
  ok = std::fflush(f->file) == 0 && ok;
  return ok ? 0 : 200;
}

std::size_t StreamHeldBytes(const Stream* s) {
  if (!s || s->kind != Stream::kFile) return 0;
  return static_cast<const FileStream*>(s)->held_text.size();
}

void StreamDiscard(Stream* s) {
  if (FileStream* f = AsFile(s)) f->held_text.clear();
}

void StreamHold(Stream* s, bool hold) {
  FileStream* f = AsFile(s);
  if (!f) return;
  if (!hold) StreamRelease(s);
  f->held = hold;
  f->gate = nullptr;
  f->gate_ctx = nullptr;
}

void StreamHold(Stream* s, StreamGate gate, void* ctx) {
  FileStream* f = AsFile(s);
  if (!f) return;
  f->held = true;
  f->gate = gate;
  f->gate_ctx = ctx;
}

int CloseStream(Stream* s) {
  FileStream* f = AsFile(s);
  if (!f) return 0;
  int released = StreamRelease(s);
  int rc = f->file ? std::fclose(f->file) : 0;
  delete f;
  return rc != 0 ? rc : released;
}
