// The record text type and the record memory: std::string's behaviour for
// the part the callers use, and records that outlive the thread, the list
// and the chunk they were made in.
#include "gps/gps_data.h"
#include "gps/gps_memory.h"
#include "gps/gps_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(GpsText, BehavesLikeTheStringItHolds) {
  CGpsText t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.size(), 0u);
  EXPECT_STREQ(t.c_str(), "");
  t = "01.02.2024 08:00:00";
  EXPECT_EQ(t.length(), 19u);
  EXPECT_EQ(t, "01.02.2024 08:00:00");
  EXPECT_EQ(t, std::string("01.02.2024 08:00:00"));
  EXPECT_NE(t, std::string_view("01.02.2024"));
  EXPECT_EQ(t[3], '0');
  EXPECT_EQ(t.substr(0, 10), "01.02.2024");
  EXPECT_EQ(t.substr(11), "08:00:00");
  EXPECT_THROW((void)t.substr(20), std::out_of_range);
  EXPECT_LT(t.compare("02"), 0);
  EXPECT_EQ(t.str(), std::string(t.data(), t.size()));
  const std::string_view view = t;
  EXPECT_EQ(view, "01.02.2024 08:00:00");
  // Assigning a part of itself keeps the bytes.
  t = std::string_view(t).substr(0, 10);
  EXPECT_EQ(t, "01.02.2024");
  t = std::string("with\0zero", 9);
  EXPECT_EQ(t.size(), 9u);
  EXPECT_EQ(t.str(), std::string("with\0zero", 9));
  t = "";
  EXPECT_TRUE(t.empty());
  std::ostringstream out;
  out << CGpsText("Fahrer 1");
  EXPECT_EQ(out.str(), "Fahrer 1");
}

// Short texts sit in the text itself, longer ones in a block: every length
// across the border behaves alike.
TEST(GpsText, EveryLengthKeepsItsBytes) {
  for (size_t n = 0; n < 20; ++n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(i == 2 ? '\0' : 'a' + i);
    CGpsText t;
    t = bytes;
    EXPECT_EQ(t.size(), n);
    EXPECT_EQ(t.empty(), n == 0);
    EXPECT_EQ(t.str(), bytes);
    EXPECT_EQ(t.c_str()[n], '\0');
    CGpsText moved = std::move(t);
    EXPECT_EQ(moved.str(), bytes);
    CGpsText copied = moved;
    EXPECT_EQ(copied, moved);
    moved = std::string_view(moved).substr(n / 2);
    EXPECT_EQ(moved.str(), bytes.substr(n / 2));
  }
}

TEST(GpsText, CopiesAreIndependentAndMovesTakeTheBytes) {
  CGpsText a("Lager");
  CGpsText b = a;
  b = "Kunde";
  EXPECT_EQ(a, "Lager");
  CGpsText c = std::move(a);
  EXPECT_EQ(c, "Lager");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from texts are empty
  CGpsText& same = c;
  c = same;
  EXPECT_EQ(c, "Lager");
}

// Records made in a thread that has ended, moved between lists and freed
// by another thread; enough of them to fill many chunks, with texts of
// every size up to one that gets a block of its own.
TEST(GpsRecordMemory, RecordsOutliveTheThreadThatMadeThem) {
  GpsRecordList made;
  std::thread maker([&made] {
    for (int i = 0; i < 200000; ++i) {
      auto record = std::make_unique<COSMGPS>();
      record->Lat = i;
      record->Name = std::string(static_cast<size_t>(i % 40), 'n');
      if (i % 50000 == 0) record->Driver = std::string(300000, 'd');
      made.push_back(std::move(record));
    }
  });
  maker.join();
  GpsRecordList other;
  for (size_t i = 0; i < made.size(); i += 2) other.push_back(std::move(made[i]));
  std::thread freer([&made] { made.clear(); });
  freer.join();
  ASSERT_EQ(other.size(), 100000u);
  for (size_t i = 0; i < other.size(); ++i) {
    ASSERT_EQ(other[i]->Lat, static_cast<int32_t>(2 * i));
    ASSERT_EQ(other[i]->Name, std::string((2 * i) % 40, 'n'));
  }
  EXPECT_EQ(other[0]->Driver.size(), 300000u);
  // Copies are records of their own.
  COSMGPS copy = *other[1];
  other.clear();
  EXPECT_EQ(copy.Name, std::string(2 % 40, 'n'));
}

TEST(GpsRecordMemory, AThreadReusesItsChunkOnceEverythingInItIsFree) {
  for (int round = 0; round < 50; ++round) {
    GpsRecordList list;
    for (int i = 0; i < 5000; ++i) {
      list.push_back(std::make_unique<COSMGPS>());
      list.back()->Km = std::to_string(i);
    }
    EXPECT_EQ(list.back()->Km, "4999");
  }
}

}  // namespace
