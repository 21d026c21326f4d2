#pragma once
// Names a map folder in a machine settings file of a test's temp folder and
// points the program at that file for the life of the object.

#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <string>

inline void WriteMapFolderSetting(const std::string& settingsFile, const std::string& mapFolder) {
  WriteFileBytes(settingsFile, "[Software\\TURVEN\\Tachograph]\nMapPath=" + mapFolder + "\n");
}

class ScopedMapFolderSetting {
public:
  ScopedMapFolderSetting(const TempFolder& dir, const std::string& mapFolder)
      : machine_("QUORVANE_HKLM", dir / "HKLM.ini") {
    WriteMapFolderSetting(dir / "HKLM.ini", mapFolder);
  }

private:
  ScopedEnvVar machine_;
};
