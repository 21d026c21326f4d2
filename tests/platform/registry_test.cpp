#include "platform/registry.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using platform::RegistryRoot;

namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("QUORVANE_HKLM", (dir / "HKLM.ini").c_str(), 1);
    ::setenv("QUORVANE_HKCU", (dir / "HKCU.ini").c_str(), 1);
  }
  TempFolder dir;
};

}  // namespace

TEST_F(RegistryTest, ReadsValuesOfTheRightRootAndKey) {
  WriteText(dir / "HKLM.ini",
            "; machine settings\r\n"
            "[Software\\Other]\n"
            "MapPath=/wrong\n"
            "[ software\\turven\\TACHOGRAPH ]\r\n"
            "  MapPath =  /srv/karten/europa  \r\n"
            "# comment=ignored\n"
            "Empty=\n"
            "[Software\\Later]\n"
            "MapPath=/later\n");
  WriteText(dir / "HKCU.ini", "[Software\\TURVEN\\Tachograph]\nMapPath=/home/user/karten\n");

  std::string value;
  ASSERT_TRUE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "mappath", value));
  EXPECT_EQ(value, "/srv/karten/europa");
  ASSERT_TRUE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "Empty", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "comment", value));
  EXPECT_FALSE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\Missing", "MapPath", value));
  ASSERT_TRUE(platform::RegistryReadValue(RegistryRoot::CurrentUser, "Software\\TURVEN\\Tachograph", "MapPath", value));
  EXPECT_EQ(value, "/home/user/karten");

  EXPECT_TRUE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\TURVEN\\Tachograph"));
  EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "Software\\TURVEN"));
}

TEST_F(RegistryTest, MissingFileHasNoKeys) {
  std::string value = "unchanged";
  EXPECT_FALSE(platform::RegistryKeyExists(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph"));
  EXPECT_FALSE(platform::RegistryReadValue(RegistryRoot::LocalMachine, "Software\\TURVEN\\Tachograph", "MapPath", value));
  EXPECT_EQ(value, "unchanged");
}

TEST_F(RegistryTest, CreatingAKeyAppendsOneEmptyGroupAndKeepsTheRest) {
  WriteText(dir / "HKLM.ini", "[Software\\A]\nX=1");  // no final line feed
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] { EXPECT_TRUE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software\\B")); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ReadText(dir / "HKLM.ini"), "[Software\\A]\nX=1\n[Software\\B]\n");
  EXPECT_TRUE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "software\\a"));
  EXPECT_EQ(ReadText(dir / "HKLM.ini"), "[Software\\A]\nX=1\n[Software\\B]\n");
}

TEST_F(RegistryTest, CreatingAKeyNeverMakesFoldersOrOddGroups) {
  ::setenv("QUORVANE_HKLM", (dir / "missing/HKLM.ini").c_str(), 1);
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software\\B"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  ::setenv("QUORVANE_HKLM", (dir / "HKLM.ini").c_str(), 1);
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "Software]\n[Injected"));
  EXPECT_FALSE(platform::RegistryCreateKey(RegistryRoot::LocalMachine, "  "));
}
