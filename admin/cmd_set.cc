// QLAdmin set DIR NAME=VALUE... and QLAdmin show DIR.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "admin/admin_dataset.h"
#include "admin/commands.h"
#include "admin/control_fields.h"
#include "qlwin/qlwin_admin.h"

namespace {

// Decides which of two routes a name takes in CmdSet; an engine setting's name wins over a control
// field of the same name.
bool IsEngineSetting(const std::string& name) {
  const std::vector<std::string>& names = EngineSettingNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int CmdSet(const AdminArgs& args) {
  if (args.words.size() < 2) {
    std::fprintf(stderr, "usage: QLAdmin set DIR NAME=VALUE...\n");
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, args.words[0], &ctx)) return rc;
  // Every assignment is checked before anything is written.
  unsigned char control[kControlSize];
  // The fields are set in a copy, so ctx.control keeps the record as it was opened for the
  // comparison further down.
  std::memcpy(control, ctx.control, sizeof control);
  std::vector<std::pair<std::string, std::string>> engine;
  for (size_t i = 1; i < args.words.size(); ++i) {
    const std::string& word = args.words[i];
    // The first '=' splits the word, so a=b=c gives the name a and the value b=c. A word like a=
    // passes with an empty value, while =x has no name and is refused.
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "QLAdmin: %s is not NAME=VALUE; nothing set\n", word.c_str());
      CloseAdminDataset();
      return kAdminRefused;
    }
    std::string name = word.substr(0, eq), value = word.substr(eq + 1), why;
    if (IsEngineSetting(name)) {
      // Engine settings are only queued here, so that a bad word later on the command line is
      // refused before the engine has been touched.
      engine.emplace_back(name, value);
      continue;
    }
    // A result of 0 means the name is unknown; a negative one means the value was refused, with
    // the reason in why.
    int rc = SetControlField(control, name, value, &why);
    if (rc <= 0) {
      if (rc == 0)
        std::fprintf(stderr, "QLAdmin: %s is not a setting (QLAdmin show lists them); nothing set\n",
                     name.c_str());
      else
        std::fprintf(stderr, "QLAdmin: %s: the value '%s' %s; nothing set\n", name.c_str(),
                     value.c_str(), why.c_str());
      CloseAdminDataset();
      return kAdminRefused;
    }
  }
  // The engine checks its own settings; the first one refused stops here.
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& [name, value] : engine) {
    char old[512] = "";
    EngGetSetting(name.c_str(), old, sizeof old);
    if (EngSetSetting(name.c_str(), value.c_str()) != 0) {
      std::fprintf(stderr, "QLAdmin: %s: the value '%s' is refused: %s; nothing set\n",
                   name.c_str(), value.c_str(), EngineErrorText(-1).c_str());
      for (const auto& [n, v] : before) EngSetSetting(n.c_str(), v.c_str());
      CloseAdminDataset();
      return kAdminRefused;
    }
    // Recorded only after the set succeeded, so the undo loop above restores just the settings
    // already changed and leaves out the refused one.
    before.emplace_back(name, old);
  }
  // When only engine settings were given, or the values equal the stored ones, the copy is
  // unchanged and the record is not written.
  if (std::memcmp(control, ctx.control, sizeof control) != 0) {
    int rc = EngWriteControl(control);
    if (rc != 0) {
      std::fprintf(stderr, "QLAdmin: writing the control record: %s\n", EngineErrorText(rc).c_str());
      CloseAdminDataset();
      return kAdminNoDataset;
    }
  }
  return CloseAdminDataset() == 0 ? kAdminOk : kAdminNoDataset;
}

int CmdShow(const AdminArgs& args) {
  if (args.words.size() != 1) {
    std::fprintf(stderr, "usage: QLAdmin show DIR\n");
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, args.words[0], &ctx)) return rc;
  for (const std::string& line : ShowControlFields(ctx.control)) std::printf("%s\n", line.c_str());
  // The lines have the NAME=VALUE form that CmdSet takes, with engine settings after the control
  // fields.
  for (const std::string& name : EngineSettingNames()) {
    char value[512] = "";
    EngGetSetting(name.c_str(), value, sizeof value);
    std::printf("%s=%s\n", name.c_str(), ToNative(value, sizeof value).c_str());
  }
  return CloseAdminDataset() == 0 ? kAdminOk : kAdminNoDataset;
}
