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

// A shared text reads as the text it was given, whatever order the
// sharer, the texts given and their copies go in; the sanitizer builds
// report a block freed twice or never.
TEST(GpsText, SharedTextsReadAsTheTextWhateverGoesFirst) {
  for (const std::string& text :
       {std::string(), std::string("Anna"), std::string("Fahrer 12"), std::string(300, 'x')}) {
    SCOPED_TRACE(text.size());
    // The sharer first, its texts after.
    std::vector<CGpsText> given(3);
    CGpsText copy;
    {
      CGpsTextSharer sharer(text);
      for (CGpsText& t : given) sharer.Give(t);
      copy = given[1];
      given[2] = "eigen";
    }
    EXPECT_EQ(given[0], text);
    EXPECT_EQ(given[0].size(), text.size());
    EXPECT_EQ(std::string(given[0].c_str()), text);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(given[2], "eigen");
    given.clear();
    EXPECT_EQ(copy, text);

    // The texts first, the sharer after; and one that gave nothing.
    {
      CGpsTextSharer sharer(text);
      {
        CGpsText a, b;
        sharer.Give(a);
        sharer.Give(b);
        b = a;
        a = CGpsText(a);
        EXPECT_EQ(a, text);
        EXPECT_EQ(b, text);
      }
      CGpsTextSharer unused(text);
    }
  }
}

// Texts given on one thread are copied and freed on others at once.
TEST(GpsText, SharedTextsMoveBetweenThreads) {
  std::vector<CGpsText> given(20000);
  {
    CGpsTextSharer sharer("Fahrerin Beispiel");
    for (CGpsText& t : given) sharer.Give(t);
  }
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&given, k] {
      std::vector<CGpsText> mine;
      for (size_t i = static_cast<size_t>(k); i < given.size(); i += 4) mine.push_back(given[i]);
      for (size_t i = static_cast<size_t>(k); i < given.size(); i += 4) given[i].clear();
      for (const CGpsText& t : mine) ASSERT_EQ(t, "Fahrerin Beispiel");
    });
  }
  for (std::thread& t : threads) t.join();
  for (const CGpsText& t : given) EXPECT_TRUE(t.empty());
}

// Texts of more sharers than a batch keeps counts for, let go on two
// threads in batches (one nested, which does nothing) while a copy of each
// outlives them; the sanitizer builds report a block freed twice or never.
TEST(GpsText, SharedTextsLetGoInBatchesGoOnceAllHoldersWent) {
  constexpr int kSharers = 45;
  std::vector<std::string> names;
  std::vector<CGpsText> given;
  {
    std::vector<CGpsTextSharer> sharers;
    sharers.reserve(kSharers);
    for (int d = 0; d < kSharers; ++d) {
      names.push_back("Fahrerin Nummer " + std::to_string(d));
      sharers.emplace_back(names.back());
    }
    given.resize(static_cast<size_t>(kSharers) * 200);
    for (size_t i = 0; i < given.size(); ++i) sharers[i % kSharers].Give(given[i]);
  }
  std::vector<CGpsText> kept(given.begin(), given.begin() + kSharers);
  const auto letGo = [&given](size_t from, size_t to) {
    const CGpsTextReleaseBatch batch;
    for (size_t i = from; i < to; ++i) {
      if (i == (from + to) / 2) {
        const CGpsTextReleaseBatch inner;
        given[i].clear();
      } else {
        given[i].clear();
      }
    }
  };
  std::thread other(letGo, 0, given.size() / 2);
  letGo(given.size() / 2, given.size());
  other.join();
  for (int d = 0; d < kSharers; ++d) EXPECT_EQ(kept[static_cast<size_t>(d)], names[static_cast<size_t>(d)]);
  {
    const CGpsTextReleaseBatch batch;
    kept.clear();
  }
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

// A list of `count` records with names too long to sit in the text itself.
GpsRecordList ListOfRecords(int count) {
  GpsRecordList list;
  for (int i = 0; i < count; ++i) {
    list.push_back(std::make_unique<COSMGPS>());
    list.back()->Lat = i;
    list.back()->Name = "01.03.2024 12:00:" + std::to_string(i % 60);
  }
  return list;
}

// Chunks freed while lists hold as many are kept and reused by the next
// list; once the lists go, so do the spares, also when the records were
// freed one by one by a thread that made none and has ended.
TEST(GpsRecordMemory, FreedChunksAreKeptOnlyWhileListsHoldAsMany) {
  const gps_memory::ChunkCounts before = gps_memory::CountChunks();
  if (!before.tracked) GTEST_SKIP() << "blocks come from the general heap in this build";
  constexpr int kRecords = 200000;  // about 28 MB: several full-size chunks
  GpsRecordList second, third;
  // Made on a thread of their own, which lets go of its chunk at its end.
  std::thread maker([&second, &third] {
    GpsRecordList first = ListOfRecords(kRecords);
    second = ListOfRecords(kRecords);
    const gps_memory::ChunkCounts both = gps_memory::CountChunks();
    ASSERT_GE(both.inUse, 8u);
    EXPECT_EQ(both.spare, 0u);

    first = GpsRecordList();
    const gps_memory::ChunkCounts kept = gps_memory::CountChunks();
    EXPECT_GE(kept.spare, 3u);
    EXPECT_LE(kept.spare, kept.inUse);

    // The next list takes the spares before any fresh memory: the chunks
    // mapped grow by no more than the first list held in the thread's
    // small first chunks, which are not kept.
    third = ListOfRecords(kRecords);
    const gps_memory::ChunkCounts reused = gps_memory::CountChunks();
    EXPECT_LT(reused.spare, kept.spare);
    EXPECT_LE(reused.inUse + reused.spare, both.inUse + both.spare + 2);
  });
  maker.join();
  for (int i = 0; i < kRecords; i += 9999) ASSERT_EQ(third[static_cast<size_t>(i)]->Lat, i);

  // Backwards, so the last frees counted fall into a chunk nobody cuts from.
  std::thread freer([&second, &third] {
    for (auto r = third.rbegin(); r != third.rend(); ++r) r->reset();
    for (auto r = second.rbegin(); r != second.rend(); ++r) r->reset();
  });
  freer.join();
  second = GpsRecordList();
  third = GpsRecordList();
  const gps_memory::ChunkCounts after = gps_memory::CountChunks();
  EXPECT_EQ(after.inUse, before.inUse);
  EXPECT_LE(after.spare, after.inUse);
}

}  // namespace
