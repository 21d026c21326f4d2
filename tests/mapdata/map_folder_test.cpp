/*
 * Checks how the map folder is looked up in a registry kept as text files, how single registry
 * keys are opened and read, and how the file names of a map set are cut from the marker path. The
 * fixture points two environment variables at registry files in a temp folder, and each test
 * writes the contents it needs. The lookup asks two keys in order and gives either a marker path
 * inside the folder found or the bare marker name. The name tests compare strings only and need no
 * files.
 */
#include "mapdata/map_folder.h"

#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result when no usable folder is found. Its folder part is empty, so names built from it are
// relative to the current folder.
constexpr const char* kBare = "MELVOMapData.HLP";

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Each test gets its own folder with both registry files inside it, plus a
// map folder "karte", a second one "zweite" and a plain file "datei".
class MapFolderTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    dir_ = folder_.Path();
    fs::create_directory(dir_ / "karte");
    fs::create_directory(dir_ / "zweite");
    WriteFileBytes(dir_ / "datei", "x");
    UseRegistryFiles(dir_ / "HKLM.ini", dir_ / "HKCU.ini");
  }

  // Changes the remembered paths and the variables together. If they drifted apart, a test would
  // write or read one file while the code under test used another.
  void UseRegistryFiles(const fs::path& hklm, const fs::path& hkcu) {
    hklm_ = hklm;
    hkcu_ = hkcu;
    hklmVariable_.Set(hklm.string());
    hkcuVariable_.Set(hkcu.string());
  }

  // "{T}" stands for the test folder, "{LONG}" for a path far over the value limit.
  std::string Expand(std::string text) const {
    // Replaces until no mark is left. This ends because the inserted folder path does not contain
    // the mark itself.
    for (size_t pos; (pos = text.find("{T}")) != std::string::npos;) text.replace(pos, 3, dir_.string());
    for (size_t pos; (pos = text.find("{LONG}")) != std::string::npos;)
      text.replace(pos, 6, dir_.string() + "/" + std::string(300, 'x'));
    return text;
  }

  // nullptr removes the file.
  void SetRegistry(const fs::path& file, const char* text) const {
    std::error_code ignored;
    fs::remove(file, ignored);
    // A null text leaves no file, while an empty text leaves an empty one. The table below uses
    // both.
    if (text != nullptr) WriteFileBytes(file, Expand(text));
  }

  fs::path dir_;  // the temp folder
  fs::path hklm_;
  fs::path hkcu_;

private:
  // Declared before the two variables and so destroyed after them, which keeps the folder in place
  // until they are gone.
  TempFolder folder_;
  ScopedEnvVar hklmVariable_{"QUORVANE_HKLM", nullptr};
  ScopedEnvVar hkcuVariable_{"QUORVANE_HKCU", nullptr};
};

// ---- LocateMapMarker ----

TEST_F(MapFolderTest, LocateMapMarkerFollowsTheKeysInOrder) {
  struct Case {
    const char* label;
    const char* hklm;  // nullptr: no file
    const char* hkcu;
    const char* expected;
  };
  // A value that is present, not empty and within the limit decides the result, even when it names
  // no folder. The second key is asked only when the first key or its value is missing, empty or
  // too long.
  const Case cases[] = {
      {"folder without trailing slash", "[Software\\TURVEN\\Tachograph]\nMapPath={T}/karte\n", nullptr,
       "{T}/karte/MELVOMapData.HLP"},
      {"same folder with trailing slash", "[Software\\TURVEN\\Tachograph]\nMapPath={T}/karte/\n", nullptr,
       "{T}/karte/MELVOMapData.HLP"},
      {"first key wins over the second",
       "[Software\\TURVEN\\Tachograph]\nMapPath={T}/karte\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, "{T}/karte/MELVOMapData.HLP"},
      {"missing folder ends the search",
       "[Software\\TURVEN\\Tachograph]\nMapPath={T}/fehlt\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, kBare},
      {"plain file is no folder",
       "[Software\\TURVEN\\Tachograph]\nMapPath={T}/datei\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, kBare},
      {"no value under the first key",
       "[Software\\TURVEN\\Tachograph]\nAnderes={T}/karte\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, "{T}/zweite/MELVOMapData.HLP"},
      {"first key absent", "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n", nullptr,
       "{T}/zweite/MELVOMapData.HLP"},
      {"empty value falls through",
       "[Software\\TURVEN\\Tachograph]\nMapPath=\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, "{T}/zweite/MELVOMapData.HLP"},
      {"value over the limit reads as empty",
       "[Software\\TURVEN\\Tachograph]\nMapPath={LONG}\n"
       "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n",
       nullptr, "{T}/zweite/MELVOMapData.HLP"},
      {"second key with a missing folder", "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/fehlt\n", nullptr,
       kBare},
      {"the user root is not asked", "", "[Software\\TURVEN\\Tachograph]\nMapPath={T}/karte\n", kBare},
      {"no registry at all", nullptr, nullptr, kBare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are written anew for each case, since the lookup adds missing keys to the
    // registry and these would otherwise reach the next case.
    SetRegistry(hklm_, c.hklm);
    SetRegistry(hkcu_, c.hkcu);
    EXPECT_EQ(LocateMapMarker(), Expand(c.expected));
  }
}

TEST_F(MapFolderTest, ValueLimitIsTwoHundredFiftyNineCharacters) {
  // Two real folders, so only the length decides.
  const std::string parent = dir_.string() + "/";
  // The folder name fills the path up to 259 characters, and its longer twin needs one more. With
  // at most 254, that twin stays within the 255 that common file systems allow for a name. A
  // parent of 20 characters leaves 239.
  if (parent.size() >= 259 || 259 - parent.size() > 254) GTEST_SKIP() << "temp folder path unsuitable";
  const size_t nameLength = 259 - parent.size();
  const std::string fits = parent + std::string(nameLength, 'f');
  const std::string tooLong = fits + "g";
  ASSERT_EQ(fits.size(), 259u);
  fs::create_directory(fits);
  fs::create_directory(tooLong);

  WriteFileBytes(hklm_, "[Software\\TURVEN\\Tachograph]\nMapPath=" + fits + "\n");
  EXPECT_EQ(LocateMapMarker(), fits + "/MELVOMapData.HLP");

  WriteFileBytes(hklm_, "[Software\\TURVEN\\Tachograph]\nMapPath=" + tooLong + "\n");
  EXPECT_EQ(LocateMapMarker(), kBare);
}

TEST_F(MapFolderTest, LocateMapMarkerLeavesBothKeysBehindWhenNoneExists) {
  // The result does not matter here. The fixture wrote no registry file, so whatever is read below
  // was created by this call.
  LocateMapMarker();
  const std::string text = ReadFileBytes(hklm_);
  EXPECT_EQ(Count(text, "[Software\\TURVEN\\Tachograph]"), 1u) << text;
  EXPECT_EQ(Count(text, "[Software\\Wow6432Node\\TURVEN\\Tachograph]"), 1u) << text;
}

TEST_F(MapFolderTest, ConcurrentCallersAgree) {
  // The first key is missing, so every caller also races to create it.
  SetRegistry(hklm_, "[Software\\Wow6432Node\\TURVEN\\Tachograph]\nMapPath={T}/zweite\n");
  constexpr int kThreads = 11;
  constexpr int kRounds = 20;
  // Sized before the threads start and not resized later. Each thread appends to its own inner
  // list, so no lock is needed.
  std::vector<std::vector<std::string>> results(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // The index t is captured by value, because the loop goes on changing it while the threads
    // run.
    threads.emplace_back([&, t] {
      // Holds each thread until all 11 have arrived, so the first lookups overlap as closely as
      // possible.
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) results[t].push_back(LocateMapMarker());
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::string expected = Expand("{T}/zweite/MELVOMapData.HLP");
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), static_cast<size_t>(kRounds));
    for (const std::string& r : results[t]) EXPECT_EQ(r, expected) << "thread " << t;
  }
  // Out of 220 racing calls only one may add the missing key. A second heading would mean that
  // checking and creating are not one step.
  EXPECT_EQ(Count(ReadFileBytes(hklm_), "[Software\\TURVEN\\Tachograph]"), 1u);
}

// ---- RegistryKey ----

TEST_F(MapFolderTest, OpenKeyCreatesAMissingKeyAsAnEmptyGroup) {
  RegistryKey key;
  // The first argument chooses the root: false is the user file, true the machine file. Opening a
  // missing key for reading still creates it, and that counts as success.
  EXPECT_EQ(key.OpenKey(false, "Software\\TURVEN\\Neu", kKeyRead), 0);
  EXPECT_TRUE(key.IsOpen());
  EXPECT_EQ(ReadFileBytes(hkcu_), "[Software\\TURVEN\\Neu]\n");
  EXPECT_FALSE(fs::exists(hklm_)) << "the user root was asked for";
  char buffer[16] = {};
  EXPECT_EQ(key.QueryValue("MapPath", buffer, sizeof buffer), -1);
}

TEST_F(MapFolderTest, OpenKeyFailsWhereTheKeyCannotBeCreated) {
  // The folder of both files does not exist, so no key can be created in them. The open has to
  // fail and must not create the folder on the way.
  UseRegistryFiles(dir_ / "fehlt" / "HKLM.ini", dir_ / "fehlt" / "HKCU.ini");
  RegistryKey key;
  EXPECT_EQ(key.OpenKey(true, "Software\\TURVEN\\Tachograph", kKeyRead), -1);
  EXPECT_FALSE(key.IsOpen());
  char buffer[16] = {};
  EXPECT_EQ(key.QueryValue("MapPath", buffer, sizeof buffer), -1);
  EXPECT_FALSE(fs::exists(dir_ / "fehlt"));
}

TEST_F(MapFolderTest, OpenKeyAndCloseKeyLetGoOfTheHeldKey) {
  SetRegistry(hklm_, "[Software\\TURVEN\\Tachograph]\nMapPath=/srv/karte\n");
  char buffer[64] = {};
  RegistryKey key;
  ASSERT_EQ(key.OpenKey(true, "Software\\TURVEN\\Tachograph", kKeyRead), 0);
  // The length includes the terminator: "/srv/karte" has 10 characters, so 11 is reported.
  EXPECT_EQ(key.QueryValue("MapPath", buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "/srv/karte");

  // A failed open must not leave the earlier key usable.
  UseRegistryFiles(hklm_, dir_ / "fehlt" / "HKCU.ini");
  EXPECT_EQ(key.OpenKey(false, "Software\\TURVEN\\Tachograph", kKeyRead), -1);
  EXPECT_EQ(key.QueryValue("MapPath", buffer, sizeof buffer), -1);

  ASSERT_EQ(key.OpenKey(true, "Software\\TURVEN\\Tachograph", kKeyRead), 0);
  EXPECT_EQ(key.CloseKey(), 0);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.QueryValue("MapPath", buffer, sizeof buffer), -1);
  // Closing a key that is already closed also counts as success, so callers need not ask IsOpen
  // first.
  EXPECT_EQ(key.CloseKey(), 0);
}

TEST_F(MapFolderTest, QueryValueStoresTextAndTerminatorWithinTheLimit) {
  struct Case {
    size_t textLength;
    size_t bufferSize;
    int expected;
  };
  // The result is the text length plus one for the terminator, at most 260 and at most the buffer
  // size. So 9 characters fit a buffer of 10, but 10 do not, and even an empty text needs one
  // byte.
  const Case cases[] = {
      {0, 4096, 1},     {1, 4096, 2}, {259, 4096, 260}, {260, 4096, -1},
      {1000, 4096, -1}, {9, 10, 10},  {10, 10, -1},     {0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.textLength << ", buffer " << c.bufferSize);
    const std::string text(c.textLength, 'v');
    WriteFileBytes(hklm_, "[Software\\TURVEN\\Probe]\nWert=" + text + "\n");
    RegistryKey key;
    ASSERT_EQ(key.OpenKey(true, "Software\\TURVEN\\Probe", kKeyRead), 0);
    // The real buffer has 4096 bytes in every case and only the size passed on varies. The '#'
    // filling shows whether a refused read stored anything at its start.
    std::vector<char> buffer(4096, '#');
    EXPECT_EQ(key.QueryValue("Wert", buffer.data(), c.bufferSize), c.expected);
    if (c.expected > 0) {
      EXPECT_EQ(std::string(buffer.data()), text);
    } else {
      EXPECT_EQ(buffer[0], '#') << "a failed read must not store anything";
    }
  }
}

// ---- Folder, base and file names ----

TEST(MapFolderNames, FolderAndBaseAreCutAtTheLastSeparatorAndDot) {
  struct Case {
    const char* marker;
    const char* folder;
    const char* base;
  };
  // Folder and base are cut independently over the whole path. Without a dot in the file name, the
  // last dot may belong to a folder: "/srv/karte.v2/MELVOMapData" gives the base "/srv/karte.".
  // Without any dot the base is empty.
  const Case cases[] = {
      {"MELVOMapData.HLP", "", "MELVOMapData."},
      {"/srv/karten/MELVOMapData.HLP", "/srv/karten/", "/srv/karten/MELVOMapData."},
      {"/srv/karte.v2/MELVOMapData.HLP", "/srv/karte.v2/", "/srv/karte.v2/MELVOMapData."},
      {"/srv/karte.v2/MELVOMapData", "/srv/karte.v2/", "/srv/karte."},
      {"/MELVOMapData", "/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    EXPECT_EQ(MapFolder(c.marker), c.folder);
    EXPECT_EQ(MapBase(c.marker), c.base);
    // MapFileSet has to cut the marker in the same way as the two free functions.
    const MapFileSet set(c.marker);
    EXPECT_EQ(set.Folder(), c.folder);
    EXPECT_EQ(set.Base(), c.base);
  }
}

TEST(MapFolderNames, FileNamesOfAMapSet) {
  // Most names are the base plus a suffix, but the two shape files hang on the folder alone. Part
  // numbers 0 to 25 become the letters a to z, and anything outside gives an empty name instead of
  // a wrong letter.
  const MapFileSet set("/srv/karten/MELVOMapData.HLP");
  const std::string b = "/srv/karten/MELVOMapData.";
  const std::pair<std::string, std::string> rows[] = {
      {set.ObjectsFile(73), b + "s73"},
      {set.IndexFile(73), b + "si73"},
      // Class 37 keeps its objects in file number 56.
      {set.ObjectsFile(56), b + "s56"},
      {set.IndexFile(56), b + "si56"},
      {set.ObjectsFile(1), b + "s1"},
      {set.IndexPartsList(7), b + "si7p"},
      {set.IndexPartFile(7, 0), b + "si7pa"},
      {set.IndexPartFile(7, 1), b + "si7pb"},
      {set.IndexPartFile(7, 25), b + "si7pz"},
      {set.IndexPartFile(7, 26), ""},
      {set.IndexPartFile(7, -1), ""},
      {set.NamesFile(12), b + "wn12"},
      {set.NamesIndexFile(12), b + "wni12"},
      {set.BoundsFile(), b + "bounds"},
      {set.InfoFile(), b + "info"},
      {set.SideFile(SideFileKind::Oceans), b + "oceans"},
      {set.SideFile(SideFileKind::C0), b + "c0"},
      {set.SideFile(SideFileKind::C1), b + "c1"},
      {set.SideFile(SideFileKind::C2), b + "c2"},
      {set.SideFile(SideFileKind::C3), b + "c3"},
      {set.SideFile(SideFileKind::C4), b + "c4"},
      {set.SideFile(SideFileKind::Cs), b + "cs"},
      {set.SideFile(SideFileKind::Cs1), b + "cs1"},
      {set.SideFile(SideFileKind::Ss1), b + "ss1"},
      {set.SideFile(SideFileKind::Ss2), b + "ss2"},
      {set.SideFile(SideFileKind::Ss3), b + "ss3"},
      {set.StatesShapeFile(), "/srv/karten/ne_10m_admin_1_states_provinces.shp"},
      {set.BordersShapeFile(), "/srv/karten/ne_10m_admin_0_boundary_lines_land.shp"},
  };
  for (const auto& [actual, expected] : rows) EXPECT_EQ(actual, expected);
}

TEST(MapFolderNames, BareMarkerNamesFilesInTheCurrentFolder) {
  const MapFileSet set(kBare);
  EXPECT_EQ(set.ObjectsFile(73), "MELVOMapData.s73");
  EXPECT_EQ(set.SideFile(SideFileKind::C1), "MELVOMapData.c1");
  EXPECT_EQ(set.StatesShapeFile(), "ne_10m_admin_1_states_provinces.shp");
  EXPECT_EQ(set.BordersShapeFile(), "ne_10m_admin_0_boundary_lines_land.shp");
}

TEST(MapFolderNames, MarkerWithoutDotHasNoSideFiles) {
  // There is no dot anywhere in this path, so the base is empty. The side file name has to be
  // empty as well, not a bare suffix such as "oceans".
  const MapFileSet set("/srv/karten/MELVOMapData");
  for (SideFileKind kind :
       {SideFileKind::Oceans, SideFileKind::C0, SideFileKind::C4, SideFileKind::Cs1, SideFileKind::Ss3}) {
    EXPECT_EQ(set.SideFile(kind), "") << static_cast<int>(kind);
  }
}

TEST(MapFolderNames, NamesPathsDerivedFromTheLayerPaths) {
  struct Case {
    const char* from;
    const char* objectsToNames;
    const char* indexToNamesIndex;
  };
  // One function turns ".s" into ".wn", the other ".si" into ".wni". An index path therefore also
  // changes under the first, while an objects path such as ".s56" passes the second untouched.
  const Case cases[] = {
      {"/srv/karten/MELVOMapData.s56", "/srv/karten/MELVOMapData.wn56", "/srv/karten/MELVOMapData.s56"},
      {"/srv/karten/MELVOMapData.si56", "/srv/karten/MELVOMapData.wni56", "/srv/karten/MELVOMapData.wni56"},
      // Every occurrence changes, also one in a folder name.
      {"/srv/alt.si/MELVOMapData.si7", "/srv/alt.wni/MELVOMapData.wni7", "/srv/alt.wni/MELVOMapData.wni7"},
      {"/srv/a.sb.s/MELVOMapData.s7", "/srv/a.wnb.wn/MELVOMapData.wn7", "/srv/a.sb.s/MELVOMapData.s7"},
      {"MELVOMapData.HLP", "MELVOMapData.HLP", "MELVOMapData.HLP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(NamesFileFromObjectsFile(c.from), c.objectsToNames);
    EXPECT_EQ(NamesIndexFromIndexFile(c.from), c.indexToNamesIndex);
  }

  // For a standard set the derived paths are the set's own names files.
  const MapFileSet set("/srv/karten/MELVOMapData.HLP");
  for (int n : kObjectLayerFileNumbers) {
    EXPECT_EQ(NamesFileFromObjectsFile(set.ObjectsFile(n)), set.NamesFile(n)) << n;
    EXPECT_EQ(NamesIndexFromIndexFile(set.IndexFile(n)), set.NamesIndexFile(n)) << n;
  }
}

}  // namespace
