/*
 * Checks named memory blocks shared between a creator and an opener, and the choice of the private
 * folder that holds their names. A creator puts a file into that folder and maps it; an opener
 * finds it by name and maps the same bytes. Closing the creator removes the name, which lets a
 * waiting second creator go on. The folder is sought through the runtime, temp and cache
 * variables, and candidates open to others are refused, so the tests set variables and modes
 * before they ask for it.
 */
#include "platform/shared_block.h"

#include "platform/system_info.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class SharedBlockTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::chmod(runtime.Path().c_str(), 0700);
    folder = platform::PrivateRuntimeFolder();
    // A fatal failure in SetUp keeps the test body from running, so the tests can build paths from
    // folder without checking it again.
    ASSERT_FALSE(folder.empty());
  }
  TempFolder runtime;
  ScopedEnvVar runtimeVariable{"XDG_RUNTIME_DIR", runtime.Path()};
  std::string folder;
};

}  // namespace

TEST_F(SharedBlockTest, CreatorAndOpenerShareBytesAndTheNameGoesWithTheCreator) {
  platform::SharedBlock creator;
  ASSERT_TRUE(creator.Create("block.txt", 4096));
  auto* out = static_cast<char*>(creator.Map(4096));
  ASSERT_NE(out, nullptr);
  // The closing null is copied too, 27 bytes in all, so the opener can read the text as a C
  // string.
  std::strcpy(out, "/data/fahrten woche 12.xml");

  struct stat st {};
  ASSERT_EQ(::stat((folder + "/block.txt").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  platform::SharedBlock opener;
  ASSERT_TRUE(opener.Open("block.txt"));
  // A refused size must leave the block open, because the next call maps it with the right one.
  EXPECT_EQ(opener.Map(8192), nullptr);  // larger than the block
  auto* in = static_cast<const char*>(opener.Map(4096));
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(in, "/data/fahrten woche 12.xml");

  creator.Close();
  // Removing a file's name does not release memory still mapped from it, which is why in can be
  // read again below.
  EXPECT_FALSE(std::filesystem::exists(folder + "/block.txt"));
  EXPECT_STREQ(in, "/data/fahrten woche 12.xml");  // the opener's view stays valid
  opener.Close();
  EXPECT_FALSE(opener.Open("block.txt"));
}

TEST_F(SharedBlockTest, RefusesOddNamesAndBlocksOthersCouldReach) {
  platform::SharedBlock block;
  // The name becomes a file name inside the private folder, so a path separator could lead out of
  // it.
  EXPECT_FALSE(block.Create("../escape", 16));
  EXPECT_FALSE(block.Create("", 16));
  EXPECT_FALSE(block.Open("a/b"));

  const std::string open = folder + "/open.txt";
  // Succeeding once shows that the name itself is acceptable, so the later refusals are due to the
  // file put in its place.
  ASSERT_TRUE(block.Create("open.txt", 16));
  block.Close();
  // The mode of a file made by fopen depends on the umask, so it is set explicitly afterwards.
  std::FILE* f = std::fopen(open.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ::chmod(open.c_str(), 0644);
  EXPECT_FALSE(block.Open("open.txt"));
  EXPECT_FALSE(block.Create("open.txt", 16));
  // After the failed calls nothing may remain mappable from the block created earlier.
  EXPECT_EQ(block.Map(16), nullptr);
}

TEST_F(SharedBlockTest, PrivateFolderMustNotBeOpenToOthers) {
  ::chmod(runtime.Path().c_str(), 0755);
  ::chmod(folder.c_str(), 0755);
  TempFolder tmp;
  // Must be set before the next call, so that the fallback lands in this test's own folder.
  ScopedEnvVar tmpdir("TMPDIR", tmp.Path());
  // Falls back to a fresh private folder in the temp folder.
  const std::string fallback = platform::PrivateRuntimeFolder();
  EXPECT_NE(fallback, folder);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(fallback.rfind(tmp.Path(), 0), 0u);
}

TEST_F(SharedBlockTest, SecondCreatorWaitsUntilTheFirstHasClosed) {
  // Held by pointer so the test can destroy it at a chosen moment; destruction has to give up the
  // name just as Close does.
  auto first = std::make_unique<platform::SharedBlock>();
  ASSERT_TRUE(first->Create("turn.txt", 64));
  std::atomic<bool> secondDone{false};
  std::thread second([&] {
    platform::SharedBlock block;
    EXPECT_TRUE(block.Create("turn.txt", 64));
    secondDone.store(true);
    // The name must belong to this creator now.
    EXPECT_TRUE(std::filesystem::exists(folder + "/turn.txt"));
  });
  // Gives the other thread time to reach Create. If it starts late, the next check passes without
  // proving the wait, but it does not fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondDone.load());
  // Must come before the join, since the other thread is waiting for this release.
  first.reset();
  second.join();
  EXPECT_TRUE(secondDone.load());
}

// Another local user can make /tmp/quorvane-<uid> first; the single-instance
// hand-off must not end there, and the diagnostics say what happened.
TEST(PrivateRuntimeFolder, FallsBackToTheCacheFolderWhenTheTempNameIsTaken) {
  TempFolder tmp, cache;
  ::chmod(cache.Path().c_str(), 0700);
  ScopedEnvVar noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvVar tmpdir("TMPDIR", tmp.Path().c_str());
  ScopedEnvVar cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
  // Has to equal the name the folder code picks, or the obstacles below would not be in its way.
  const std::string taken = tmp.Path() + "/quorvane-" + std::to_string(::geteuid());
  TempFolder elsewhere;
  // Each way of taking the name; false when this user cannot set it up.
  const std::vector<std::pair<const char*, std::function<bool()>>> ways = {
      {"a link to another folder",
       [&] {
         // The target is an ordinary folder, so a check that follows the link would not notice it.
         std::filesystem::create_directory_symlink(elsewhere.Path(), taken);
         return true;
       }},
      {"a folder open to all",
       [&] {
         std::filesystem::create_directory(taken);
         return ::chmod(taken.c_str(), 0777) == 0;
       }},
      {"a file",
       [&] {
         std::fclose(std::fopen(taken.c_str(), "w"));
         return true;
       }},
      {"a folder of another user",
       [&] {
         std::filesystem::create_directory(taken);
         ::chmod(taken.c_str(), 0700);
         // A group of -1 leaves the group unchanged. With the mode already 0700, the owner is the
         // only ground for refusal.
         return ::chown(taken.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;  // needs root
       }},
  };
  for (const auto& [what, take] : ways) {
    // Frees the name for the next way; for a link, remove_all deletes the link and not its target.
    std::filesystem::remove_all(taken);
    if (!take()) continue;
    ::testing::internal::CaptureStderr();
    const std::string folder = platform::PrivateRuntimeFolder();
    ::testing::internal::GetCapturedStderr();
    // From the second way on this folder already exists, so the code must also accept the one it
    // made before.
    EXPECT_EQ(folder, cache.Path() + "/quorvane-runtime") << what;
    struct stat st {};
    // Unlike stat, lstat reports a link as a link, so one standing here would fail the folder
    // check.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << what;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << what;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << what;
    EXPECT_EQ(st.st_uid, ::geteuid()) << what;
    EXPECT_EQ(platform::PrivateRuntimeFolder(), folder) << what;  // the same on every call
  }
  // Also clears up after a skipped way: without root, the last one has made its folder before
  // chown fails.
  std::filesystem::remove_all(taken);
}

// The diagnostics name the refused folder, and a cache folder others may
// write into is no way out either.
TEST(PrivateRuntimeFolder, SaysSoInTheDiagnosticsAndRefusesAnOpenCacheFolder) {
  TempFolder tmp, cache;
  ScopedEnvVar noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvVar tmpdir("TMPDIR", tmp.Path().c_str());
  ScopedEnvVar cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
  const std::string taken = tmp.Path() + "/quorvane-" + std::to_string(::geteuid());
  std::fclose(std::fopen(taken.c_str(), "w"));

  ::chmod(cache.Path().c_str(), 0700);
  ::testing::internal::CaptureStderr();
  const std::string folder = platform::PrivateRuntimeFolder();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(taken), std::string::npos) << said;
  EXPECT_NE(said.find(folder), std::string::npos) << said;

  ::chmod(cache.Path().c_str(), 0777);
  // With the earlier folder gone, the next call would have to create it anew inside a cache folder
  // that everyone can write to.
  std::filesystem::remove_all(folder);
  ::testing::internal::CaptureStderr();
  // With each candidate refused, the result is an empty string, the same value SetUp checks for.
  EXPECT_EQ(platform::PrivateRuntimeFolder(), "");
  const std::string refused = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(refused.find("single instance off"), std::string::npos) << refused;
  ::chmod(cache.Path().c_str(), 0700);
}
