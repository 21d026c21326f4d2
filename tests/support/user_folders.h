#pragma once
// Points the per-user folders and settings files of the program at a temp
// folder, so a test's instance lock, hand-off block, log file and settings
// never meet those of another test or of a running viewer. The variables
// get their old values back when the object goes.

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <sys/stat.h>

class IsolatedUserFolders {
public:
  explicit IsolatedUserFolders(const TempFolder& dir)
      : runtime_("XDG_RUNTIME_DIR", dir / "run"),
        state_("XDG_STATE_HOME", dir / "state"),
        machine_("QUORVANE_HKLM", dir / "HKLM.ini"),
        user_("QUORVANE_HKCU", dir / "HKCU.ini") {
    ::chmod(dir.Path().c_str(), 0700);
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
  }

private:
  ScopedEnvVar runtime_;
  ScopedEnvVar state_;
  ScopedEnvVar machine_;
  ScopedEnvVar user_;
};
