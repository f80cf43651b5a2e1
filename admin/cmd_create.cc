// QLAdmin create DIR [--code CODE] [--postgresql CONNINFO]: a new dataset
// with its storage root, a control record with defaults, the path rules, the
// screen DEFAULT and the security group of a new profile's default security
// (string 3647); its tables in DIR/dataset.db, or on a PostgreSQL server.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "admin/admin_dataset.h"
#include "admin/commands.h"
#include "admin/control_fields.h"
#include "admin/default_screen.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/security.h"
#include "lib/engine/product_strings.h"
#include "qlwin/qlwin_admin.h"
#include "lib/profile/custom_fields.h"

namespace {

// The engine's default path rules (a change of type or a new thousand gives
// a new directory; every version has its own file name).
constexpr const char* kLocationRule = "{type}/{docnum/1000}";
constexpr const char* kFileRule = "{docnum:08}.{version:03}";
constexpr int kStrDefaultSecurity = 3647;

// The dataset code from the directory's name: its letters and digits,
// upper case, at most 8; "MAIN" when none are left.
std::string CodeFromDir(const std::string& dir) {
  std::string base = dir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::string code;
  for (char c : base)
    if (std::isalnum(static_cast<unsigned char>(c)) && code.size() < 8)
      code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code.empty() ? "MAIN" : code;
}

int Defaults(const std::string& code, unsigned char* control, std::string* error) {
  std::memset(control, 0, kControlSize);
  const std::pair<std::string, std::string> settings[] = {
      {"code", code}, {"dateformat", "0MM/DD/YY"}, {"security", "group"}, {"versions", "yes"}};
  for (const auto& [name, value] : settings) {
    std::string why;
    if (SetControlField(control, name, value, &why) != 1) {
      *error = name + ": the value '" + value + "' " + why;
      return 200;
    }
  }
  // No custom fields in use: all sixteen are plain text, neither required
  // nor looked up, so that programs can show and load them.
  for (int n = 1; n <= kCustomFieldCount; ++n) {
    std::string why;
    SetControlField(control, "custom" + std::to_string(n) + ".type", "text", &why);
  }
  return 0;
}

// Creates dir and its missing parents (mkdir -p). True when it exists.
bool MakeDirs(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "QLAdmin: %s\n", what.c_str());
  CloseAdminDataset();
  return kAdminNoDataset;
}

}  // namespace

int CmdCreate(const AdminArgs& args) {
  std::string dir, code, server;
  bool usage = false, on_server = false;
  for (size_t i = 0; i < args.words.size(); ++i) {
    const std::string& w = args.words[i];
    if (w == "--code" && i + 1 < args.words.size()) code = args.words[++i];
    else if (w == "--postgresql" && i + 1 < args.words.size() && !on_server)
      server = args.words[++i], on_server = true;
    else if (dir.empty() && w.compare(0, 2, "--") != 0) dir = w;
    else usage = true;  // a second directory or an unknown option
  }
  if (dir.empty() || usage || (on_server && server.empty())) {
    std::fprintf(stderr, "usage: QLAdmin create DIR [--code CODE] [--postgresql CONNINFO]\n");
    return kAdminRefused;
  }
  if (code.empty()) code = CodeFromDir(dir);
  unsigned char scratch[kControlSize] = {};
  std::string why;
  if (SetControlField(scratch, "code", code, &why) != 1) {
    std::fprintf(stderr, "QLAdmin: --code: the value '%s' %s\n", code.c_str(), why.c_str());
    return kAdminRefused;
  }
  if (on_server && EngCheckConnectionString(server.c_str()) != 0) {
    std::fprintf(stderr, "QLAdmin: --postgresql: %s; nothing changed\n", EngineErrorText(-1).c_str());
    return kAdminRefused;
  }
  struct stat st;
  if (stat((dir + "/dataset.db").c_str(), &st) == 0 || stat((dir + "/dataset.pg").c_str(), &st) == 0) {
    std::fprintf(stderr, "QLAdmin: %s holds a dataset already; nothing changed\n", dir.c_str());
    return kAdminRefused;
  }
  std::string strings = FindAdminStrings(args.argv0, args.strings);
  if (strings.empty()) {
    std::fprintf(stderr, "QLAdmin: cannot find the strings file QUILLON.CTX\n");
    return kAdminNoDataset;
  }
  if (!MakeDirs(dir)) {
    std::fprintf(stderr, "QLAdmin: cannot create the directory %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return kAdminNoDataset;
  }
  int created = on_server ? EngCreateServerDataset(dir.c_str(), nullptr, server.c_str())
                          : EngCreateDataset(dir.c_str(), nullptr);
  if (created != 0) {
    std::fprintf(stderr, "QLAdmin: cannot create a dataset in %s: %s\n", dir.c_str(),
                 EngineErrorText(-1).c_str());
    int detail = EngGetLastError();
    return detail == kEngDuplicateKey || detail == kEngInvalidParam ? kAdminRefused : kAdminNoDataset;
  }
  AdminContext ctx;
  if (OpenAdminDataset(dir, strings, &ctx) != 0) return kAdminNoDataset;
  unsigned char control[kControlSize];
  std::string error;
  if (Defaults(code, control, &error) != 0) return Fail("--code " + error);
  if (EngWriteControl(control) != 0) return Fail("writing the control record: " + EngineErrorText(-1));
  if (EngSetSetting("location_rule", kLocationRule) != 0 ||
      EngSetSetting("file_rule", kFileRule) != 0)
    return Fail("setting the path rules: " + EngineErrorText(-1));
  unsigned char screen[layout::screen::kSize];
  BuildDefaultScreen(screen);
  if (EngRawInsert(kTabScreen, screen) != 0)
    return Fail("adding the screen DEFAULT: " + EngineErrorText(-1));
  unsigned char group[layout::security::kSize] = {};
  char security[80];
  GetStr(kStrDefaultSecurity, 0, security, sizeof security, nullptr, nullptr);
  if (security[0]) {
    EngNormalizeKey(security);
    layout::PutText(group, layout::security::kCode, security);
    layout::PutText(group, layout::security::kDescription, "Everyone");
    if (EngRawInsert(kTabSecurity, group) != 0)
      return Fail("adding the security group " + std::string(security) + ": " + EngineErrorText(-1));
  }
  if (CloseAdminDataset() != 0) return kAdminNoDataset;
  std::printf("dataset %s created in %s\n", code.c_str(), dir.c_str());
  return kAdminOk;
}
