// Values written into the user's settings file: replaced where they stand,
// added where missing, everything else kept, the file whole at all times.
#include "platform/registry.h"

#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::RegistryRoot;

namespace {

// The expected file texts below spell this key out, so a change here must be made there too.
constexpr const char* kKey = "Software\\TURVEN\\MELVO-Kartix";

class RegistryWriteTest : public ::testing::Test {
protected:
  // Turns a failed read into a marker text, so a comparison can tell a missing value from an empty
  // one.
  std::string Value(const std::string& name) {
    std::string value;
    return platform::RegistryReadValue(RegistryRoot::CurrentUser, kKey, name, value) ? value : "<fehlt>";
  }

  TempFolder dir;
  ScopedEnvVar hkcu{"QUORVANE_HKCU", dir / "HKCU.ini"};
};

}  // namespace

TEST_F(RegistryWriteTest, ReplacesAddsAndKeepsTheRest) {
  struct Row {
    const char* what;
    // Empty means that no file is created, not that an empty one is.
    std::string before;
    std::string after;
  };
  // In the third row the lower-case lastview line is rewritten where it stands, with the caller's
  // spelling and no blanks. WindowMaximized is missing there, so it goes to the end of its group,
  // ahead of [Software\Other], whose own LastView=x stays.
  const Row rows[] = {
      {"no file yet", "", "[Software\\TURVEN\\MELVO-Kartix]\nLastView=1,2,3,4\nWindowMaximized=0\n"},
      {"other key only", "[Software\\Other]\nA=1\n",
       "[Software\\Other]\nA=1\n[Software\\TURVEN\\MELVO-Kartix]\nLastView=1,2,3,4\nWindowMaximized=0\n"},
      {"replaced in place, comments and other values kept",
       "; meine Einstellungen\r\n[software\\turven\\melvo-kartix]\nRouteTools=1\n lastview = "
       "9,9,9,9\n[Software\\Other]\nLastView=x\n",
       "; meine Einstellungen\r\n[software\\turven\\melvo-kartix]\nRouteTools=1\nLastView=1,2,3,4\n"
       "WindowMaximized=0\n[Software\\Other]\nLastView=x\n"},
      {"no line break at the end", "[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=1",
       "[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=1\nLastView=1,2,3,4\nWindowMaximized=0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one folder, so the previous row's result must go first; remove does not fail
    // when there is no file.
    std::filesystem::remove(dir / "HKCU.ini");
    if (!row.before.empty()) WriteFileBytes(dir / "HKCU.ini", row.before);
    // Missing values are appended in the order given here, and the expected bytes depend on it.
    ASSERT_TRUE(platform::RegistryWriteValues(RegistryRoot::CurrentUser, kKey,
                                              {{"LastView", "1,2,3,4"}, {"WindowMaximized", "0"}}));
    // Comparing bytes also catches lost comments and changed line ends, which reading the values
    // back would not show.
    EXPECT_EQ(ReadFileBytes(dir / "HKCU.ini"), row.after);
    EXPECT_EQ(Value("LastView"), "1,2,3,4");
    EXPECT_EQ(Value("WindowMaximized"), "0");
  }
}

TEST_F(RegistryWriteTest, RefusesWhatWouldBreakTheFile) {
  WriteFileBytes(dir / "HKCU.ini", "[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=1\n");
  // Each pair would garble the line format: a line break splits the entry, A=B with 1 could be
  // read back as A with B=1, and an empty name leaves nothing to look up.
  const std::pair<std::string, std::string> bad[] = {
      {"Name", "zwei\nZeilen"}, {"A=B", "1"}, {"", "1"}, {"Zeile\n", "1"}};
  for (const auto& value : bad) {
    EXPECT_FALSE(platform::RegistryWriteValues(RegistryRoot::CurrentUser, kKey, {value})) << value.first;
  }
  EXPECT_FALSE(platform::RegistryWriteValues(RegistryRoot::CurrentUser, "[Schlüssel]", {{"A", "1"}}));
  // One comparison after all the refused calls is enough, since anything written by one of them
  // would still be in the file.
  EXPECT_EQ(ReadFileBytes(dir / "HKCU.ini"), "[Software\\TURVEN\\MELVO-Kartix]\nRouteTools=1\n");
}

TEST_F(RegistryWriteTest, MakesTheUserFolderButNotTheMachineOne) {
  // Neither neu nor the folder inside it exists yet, so two levels have to be made.
  hkcu.Set(dir / "neu/TURVEN/HKCU.ini");
  ASSERT_TRUE(platform::RegistryWriteValues(RegistryRoot::CurrentUser, kKey, {{"WindowMaximized", "1"}}));
  EXPECT_EQ(Value("WindowMaximized"), "1");

  // The fixture redirects only the user root, so the machine root must be redirected before the
  // first call that uses it.
  ScopedEnvVar hklm{"QUORVANE_HKLM", dir / "fehlt/HKLM.ini"};
  EXPECT_FALSE(platform::RegistryWriteValues(RegistryRoot::LocalMachine, kKey, {{"A", "1"}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "fehlt"));
}
