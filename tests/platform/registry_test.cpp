/*
 * Exercises reading, key lookup and key creation for a registry kept in INI text files, one file
 * per root. The fixture points each root at a file in a temporary folder through an environment
 * variable, and a test writes whatever starting content it needs. The tests then call the platform
 * functions and compare the returned values or the exact bytes left on disk.
 */
#include "platform/registry.h"

#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using platform::RegistryRoot;

namespace {

class RegistryTest : public ::testing::Test {
protected:
  // Declared first because both initialisers below use its path, and members are built in
  // declaration order.
  TempFolder dir;
  ScopedEnvVar hklm{"QUORVANE_HKLM", dir / "HKLM.ini"};
  ScopedEnvVar hkcu{"QUORVANE_HKCU", dir / "HKCU.ini"};
};

}  // namespace

TEST_F(RegistryTest, ReadsValuesOfTheRightRootAndKey) {
  // MapPath stands in three groups, so a lookup that ignores group borders would return /wrong or
  // /later. The wanted header differs in case and has inner blanks, and the line ends are mixed.
  WriteFileBytes(dir / "HKLM.ini",
                 "; machine settings\r\n"
                 "[Software\\Other]\n"
                 "MapPath=/wrong\n"
                 "[ software\\turven\\TACHOGRAPH ]\r\n"
                 "  MapPath =  /srv/karten/europa  \r\n"
                 "# comment=ignored\n"
                 "Empty=\n"
                 "[Software\\Later]\n"
                 "MapPath=/later\n");
  WriteFileBytes(dir / "HKCU.ini", "[Software\\TURVEN\\Tachograph]\nMapPath=/home/user/karten\n");

  std::string value;
  ASSERT_TRUE(
      platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "mappath", value));
  EXPECT_EQ(value, "/srv/karten/europa");
  // An empty value still counts as present: the call succeeds and replaces the path left in value.
  ASSERT_TRUE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "Empty", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(
      platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "comment", value));
  EXPECT_FALSE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\Missing", "MapPath", value));
  ASSERT_TRUE(platform::RegistryReadValue(RegistryRoot::CurrentUser, "Software\\TURVEN\\Tachograph", "MapPath", value));
  EXPECT_EQ(value, "/home/user/karten");

  EXPECT_TRUE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\TURVEN\\Tachograph"));
  // A parent of an existing group is no key unless it has a header of its own.
  EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "Software\\TURVEN"));
}

TEST_F(RegistryTest, MissingFileHasNoKeys) {
  // Preset so the last check can tell an untouched output from one cleared on failure.
  std::string value = "unchanged";
  EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph"));
  EXPECT_FALSE(
      platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "MapPath", value));
  EXPECT_EQ(value, "unchanged");
}

TEST_F(RegistryTest, CreatingAKeyAppendsOneEmptyGroupAndKeepsTheRest) {
  WriteFileBytes(dir / "HKLM.ini", "[Software\\A]\nX=1");  // no final line feed
  std::vector<std::thread> threads;
  threads.reserve(8);
  // Looking for the group and appending it must act as one step across threads, or two of them
  // could both find it missing and add it twice.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] { EXPECT_TRUE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software\\B")); });
  }
  for (auto& t : threads) t.join();
  // The line feed missing after X=1 has to be added first, or the new header would end up on that
  // value's line.
  EXPECT_EQ(ReadFileBytes(dir / "HKLM.ini"), "[Software\\A]\nX=1\n[Software\\B]\n");
  // Differs from the existing group only in case, so it succeeds without changing a byte.
  EXPECT_TRUE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "software\\a"));
  EXPECT_EQ(ReadFileBytes(dir / "HKLM.ini"), "[Software\\A]\nX=1\n[Software\\B]\n");
}

TEST_F(RegistryTest, CreatingAKeyNeverMakesFoldersOrOddGroups) {
  // Takes effect only if the path is read from the variable again on each call.
  hklm.Set(dir / "missing/HKLM.ini");
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software\\B"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  hklm.Set(dir / "HKLM.ini");
  // Written unchanged, this name would close its header early and start a second group on the next
  // line.
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software]\n[Injected"));
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "  "));
}
