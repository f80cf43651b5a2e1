// Finding the dataset path (the datapath file beside the program) and the
// strings file (given, beside the program, current directory, PATH, the
// installation's share/quillon).
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/engine/program_dir.h"
#include "lib/report/report.h"

namespace {

// Copies text into out (kDatasetPathSize bytes) when it fits whole.
bool CopyPath(char* out, const std::string& text) {
  if (text.size() >= kDatasetPathSize) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Length of the valid UTF-8 sequence that ends text[0..len), 0 when the
// text does not end in one (a cut or stray byte).
std::size_t TrailingUtf8Length(const unsigned char* text, std::size_t len) {
  std::size_t cont = 0;
  while (cont < len && cont < 3 && (text[len - 1 - cont] & 0xC0) == 0x80) ++cont;
  if (cont == len) return 0;
  unsigned char lead = text[len - 1 - cont];
  std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5) need = 0;
  return need == cont + 1 ? need : 0;
}

// The datapath file's text: trailing control characters (a line end, ^Z)
// and bytes that do not end a well-formed native character are removed;
// trailing blanks and characters such as é stay.
void TrimDataPath(std::string& path) {
  auto* p = reinterpret_cast<const unsigned char*>(path.data());
  std::size_t len = path.size();
  while (len > 0) {
    unsigned char c = p[len - 1];
    if (c < 32 || c == 127) {
      --len;
    } else if (c >= 0x80 && TrailingUtf8Length(p, len) == 0) {
      --len;
    } else {
      break;
    }
  }
  path.resize(len);
}

// More of a first line than this is not read: it is no path anyway.
constexpr std::size_t kDataPathLineMax = 4096;

// The parent of a directory named with its trailing "/" ("/usr/bin/" gives
// "/usr/", "bin/" gives "", the current directory).
std::string ParentDirectory(const std::string& dir) {
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::size_t slash = d.rfind('/');
  std::string last = slash == std::string::npos ? d : d.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return dir + "../";
  return slash == std::string::npos ? "" : d.substr(0, slash + 1);
}

}  // namespace

void FindDataPath(const char* program_path, char* data_path) {
  data_path[0] = '\0';
  std::string dir = ProgramDirectory(program_path);
  std::string name = Join(dir, kDataPathFileName);
  std::string line;
  if (std::FILE* f = std::fopen(FileSystemName(name.c_str()), "r")) {
    for (int c; line.size() < kDataPathLineMax && (c = std::fgetc(f)) != EOF && c != '\n';)
      line += static_cast<char>(c);
    std::fclose(f);
  }
  TrimDataPath(line);
  // A path cut to its buffer, or ended early by a NUL byte, would name
  // another directory: refused.
  if (line.find('\0') != std::string::npos) {
    PrintMsg("The file 'datapath' is not a text file (it holds a NUL byte).\n in the directory %s\n",
             dir.c_str());
    ExitProgram(kExitNoDataset);
  }
  if (line.size() >= kDatasetPathSize) {
    PrintMsg("The dataset path in the file 'datapath' is longer than %zu characters.\n in the "
             "directory %s\n",
             kDatasetPathSize - 1, dir.c_str());
    ExitProgram(kExitNoDataset);
  }
  if (line.empty()) {
    PrintMsg(
        "/data switch was not specified and could not find the file 'datapath'\n in the "
        "directory %s\n",
        dir.c_str());
    ExitProgram(kExitNoDataset);
  }
  std::memcpy(data_path, line.c_str(), line.size() + 1);
}

int FindOnPath(char* out, const char* name) {
  out[0] = '\0';
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) {
    std::string here = Join(cwd, name);
    if (FileExists(here.c_str()) && CopyPath(out, here)) return kDone;
  }
  for (const std::string& dir : PathEntries()) {
    // An empty PATH entry means the current directory, looked at already.
    if (dir.empty()) continue;
    std::string candidate = Join(dir, name);
    if (FileExists(candidate.c_str()) && CopyPath(out, candidate)) return kDone;
  }
  out[0] = '\0';
  return kFailed;
}

std::string InstalledStringsFile(const char* program_path) {
  std::string dir = ProgramDirectory(program_path);
  if (dir.empty()) return "";
  const char* slash = std::strrchr(program_path, '/');
  std::string program = dir + (slash != nullptr ? slash + 1 : program_path);
  char real[PATH_MAX];
  if (realpath(FileSystemName(program.c_str()), real) != nullptr) {
    std::string path = real;
    dir = path.substr(0, path.rfind('/') + 1);
  }
  return ParentDirectory(dir) + "share/quillon/" + kStringsFileName;
}

void FindStrings(const char* program_path, char* strings_path) {
  if (strings_path[0] != '\0') {
    const char* slash = std::strrchr(strings_path, '/');
    const char* last = slash != nullptr ? slash + 1 : strings_path;
    if (strcasecmp(last, kStringsFileName) != 0) {
      std::string full = Join(strings_path, kStringsFileName);
      if (!CopyPath(strings_path, full)) {
        FatalMsg(kExitNoString, StdErr, "ERROR: Couldn't find QL strings file (%s).\n",
                 full.c_str());
      }
    }
    if (!FileExists(strings_path)) {
      FatalMsg(kExitNoString, StdErr, "ERROR: Couldn't find QL strings file (%s).\n",
               strings_path);
    }
    return;
  }
  std::string beside = Join(ProgramDirectory(program_path), kStringsFileName);
  if (FileExists(beside.c_str()) && CopyPath(strings_path, beside)) return;
  if (FindOnPath(strings_path, kStringsFileName) == kDone) return;
  std::string installed = InstalledStringsFile(program_path);
  if (!installed.empty() && FileExists(installed.c_str()) && CopyPath(strings_path, installed))
    return;
  strings_path[0] = '\0';
  FatalMsg(kExitNoString, StdErr, "ERROR: Couldn't find QL strings file (%s).\n", strings_path);
}
