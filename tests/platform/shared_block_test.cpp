#include "platform/shared_block.h"

#include "platform/system_info.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

class SharedBlockTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::chmod(runtime.Path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    folder = platform::PrivateRuntimeFolder();
    ASSERT_FALSE(folder.empty());
  }
  TempFolder runtime;
  std::string folder;
};

}  // namespace

TEST_F(SharedBlockTest, CreatorAndOpenerShareBytesAndTheNameGoesWithTheCreator) {
  platform::SharedBlock creator;
  ASSERT_TRUE(creator.Create("block.txt", 4096));
  auto* out = static_cast<char*>(creator.Map(4096));
  ASSERT_NE(out, nullptr);
  std::strcpy(out, "/data/fahrten woche 12.xml");

  struct stat st {};
  ASSERT_EQ(::stat((folder + "/block.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  platform::SharedBlock opener;
  ASSERT_TRUE(opener.Open("block.txt"));
  EXPECT_EQ(opener.Map(8192), nullptr);  // larger than the block
  auto* in = static_cast<const char*>(opener.Map(4096));
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(in, "/data/fahrten woche 12.xml");

  creator.Close();
  EXPECT_FALSE(std::filesystem::exists(folder + "/block.txt"));
  EXPECT_STREQ(in, "/data/fahrten woche 12.xml");  // the opener's view stays valid
  opener.Close();
  EXPECT_FALSE(opener.Open("block.txt"));
}

TEST_F(SharedBlockTest, RefusesOddNamesAndBlocksOthersCouldReach) {
  platform::SharedBlock block;
  EXPECT_FALSE(block.Create("../escape", 16));
  EXPECT_FALSE(block.Create("", 16));
  EXPECT_FALSE(block.Open("a/b"));

  const std::string open = folder + "/open.txt";
  ASSERT_TRUE(block.Create("open.txt", 16));
  block.Close();
  std::FILE* f = std::fopen(open.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ::chmod(open.c_str(), 0644);
  EXPECT_FALSE(block.Open("open.txt"));
  EXPECT_FALSE(block.Create("open.txt", 16));
  EXPECT_EQ(block.Map(16), nullptr);
}

TEST_F(SharedBlockTest, PrivateFolderMustNotBeOpenToOthers) {
  ::chmod(runtime.Path().c_str(), 0755);
  ::chmod(folder.c_str(), 0755);
  TempFolder tmp;
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  // Falls back to a fresh private folder in the temp folder.
  const std::string fallback = platform::PrivateRuntimeFolder();
  EXPECT_NE(fallback, folder);
  EXPECT_EQ(fallback.rfind(tmp.Path(), 0), 0u);
  ::unsetenv("TMPDIR");
}

TEST_F(SharedBlockTest, SecondCreatorWaitsUntilTheFirstHasClosed) {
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
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondDone.load());
  first.reset();
  second.join();
  EXPECT_TRUE(secondDone.load());
}
