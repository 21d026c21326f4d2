#pragma once
// Points the per-user folders and settings files of the program at a temp
// folder, so a test's instance lock, hand-off block, log file and settings
// never meet those of another test or of a running viewer.

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

inline void IsolateUserFolders(const TempFolder& dir) {
  ::chmod(dir.Path().c_str(), 0700);
  std::filesystem::create_directories(dir / "run");
  ::chmod((dir / "run").c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  ::setenv("QUORVANE_HKLM", (dir / "HKLM.ini").c_str(), 1);
  ::setenv("QUORVANE_HKCU", (dir / "HKCU.ini").c_str(), 1);
}
