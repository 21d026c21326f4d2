// The place and street-symbol readers on text in memory and on real files,
// and the letter index of the search list.
#include "mapdata/side_files.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes pointer and length instead of a C string, so a zero byte inside the text still reaches
// the parser; ZeroByteEndsTheText relies on that.
CityList Places(const std::string& text) {
  CityList out;
  ParsePlaceText(text.data(), text.size(), out);
  return out;
}

SymbolList Symbols(const std::string& text) {
  SymbolList out;
  ParseStreetSymbolText(text.data(), text.size(), out);
  return out;
}

// Builds a record of nine tab-separated fields closed by a bare line feed. Fields 1 and 4 are
// fixed at 1 and 100. An empty argument still leaves its tab, which keeps the later fields in
// their columns.
std::string PlaceLine(const std::string& lat, const std::string& lon, const std::string& f5, const std::string& f6,
                      const std::string& f7, const std::string& f8, const std::string& word) {
  return "1\t" + lat + "\t" + lon + "\t100\t" + f5 + "\t" + f6 + "\t" + f7 + "\t" + f8 + "\t" + word + "\n";
}

CityList NamedPlaces(std::initializer_list<const char*> names) {
  CityList list;
  for (const char* n : names) {
    auto p = std::make_unique<COSMCityValues>();
    p->Name = n;
    list.push_back(std::move(p));
  }
  return list;
}

}  // namespace

TEST(SideFileFields, CoordinatesAboveTheSignedRangeAreReduced) {
  const CityList p = Places(PlaceLine("501234567", "4294000000", "Nord", "", "", "", "city"));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]->Lat, 501234567);
  // The amount taken off is 4294967295, not 2^32: 4294000000 - 4294967295 = -967295.
  EXPECT_EQ(p[0]->Lon, -967295);
  EXPECT_EQ(p[0]->Value, 100.0);
}

// Values above 2147483647 are reduced by 4294967295, so 2147483648 gives -2147483647 and
// 4294967294 gives -1; what is still too large, such as 999999999999999, ends at 2147483647.
// Values below the range stop at the minimum. Fractions are cut toward zero, reading stops at the
// first character that does not belong to the number, and text without a number gives 0.
TEST(SideFileFields, CoordinateConversionTable) {
  struct Case {
    const char* Field;
    int32_t Expected;
  } cases[] = {
      {"2147483647", 2147483647},
      {"2147483648", -2147483647},
      {"-1800000000", -1800000000},
      {"12.9", 12},
      {"-12.9", -12},
      {"abc", 0},
      {"", 0},
      {"  +42x", 42},
      {"1e300", 2147483647},
      {"-1e300", -2147483647 - 1},
      {"1e-400", 0},
      {"nan", 0},
      // Where whole numbers leave the short path: exponent, point, many digits.
      {"4294967294", -1},
      {"12e1", 120},
      {"12E1x", 120},
      {"7.", 7},
      {"-0", 0},
      {"0000000000000000042", 42},
      {"999999999999999", 2147483647},
      {"-99999999999999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceCoordinateOfField(c.Field), c.Expected) << c.Field;
}

// The comparison is case-sensitive: townhouse counts as town, while villa is too short to begin
// with village and City has the wrong case, so both get 5. An unrecognised word thus shares its
// class with isolated_dwelling and suburb.
TEST(SideFileFields, ClassWordsCountByTheirBeginning) {
  struct Case {
    const char* Word;
    int32_t Class;
  } cases[] = {{"city", 1},   {"town", 2},     {"townhouse", 2},         {"village", 3},
               {"villa", 5},  {"hamlet", 4},   {"isolated_dwelling", 5}, {"suburb", 5},
               {"ocean", 10}, {"oceanic", 10}, {"continent", 20},        {"", 5},
               {"City", 5}};
  for (const Case& c : cases) EXPECT_EQ(PlaceClassOfWord(c.Word), c.Class) << c.Word;
}

TEST(SideFileFields, NameIsTheFirstFilledOfFieldsSixToEightElseFive) {
  struct Case {
    const char *F5, *F6, *F7, *F8, *Name;
  } cases[] = {{"Basis", "", "", "", "Basis"},
               {"Basis", "", "Sieben", "Acht", "Sieben"},
               {"Basis", "Sechs", "Sieben", "", "Sechs"},
               {"Basis", "", "", "Acht", "Acht"},
               {"", "", "", "", ""}};
  for (const Case& c : cases) {
    const CityList p = Places(PlaceLine("1", "2", c.F5, c.F6, c.F7, c.F8, "town"));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->Name, c.Name);
    EXPECT_EQ(p[0]->DefaultName, c.F5);
  }
}

TEST(SideFileLines, LastLineWithoutLineFeedIsNotRead) {
  const std::string two = PlaceLine("1", "2", "Eins", "", "", "", "city") +
                          PlaceLine("3", "4", "Zwei", "", "", "", "town");
  EXPECT_EQ(Places(two).size(), 2u);
  // Cutting one byte removes just the final line feed. The town record still has all nine fields,
  // yet it is dropped.
  EXPECT_EQ(Places(two.substr(0, two.size() - 1)).size(), 1u);
  EXPECT_TRUE(Places("").empty());
  EXPECT_TRUE(Places("no line feed at all").empty());
}

TEST(SideFileLines, CarriageReturnLineFeedEndsTheFields) {
  const CityList p = Places("1\t10\t20\t5\tAlpha\t\t\t\tcity\r\n1\t30\t40\t5\tBeta\t\t\t\tvillage\r\n");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1]->Lat, 30);
  EXPECT_EQ(p[1]->Name, "Beta");
  EXPECT_EQ(p[1]->PlaceClass, 3);
}

TEST(SideFileLines, ShortLinesKeepTheFieldsOfTheLineBefore) {
  // The second line has four fields and ends in CR LF: fields 5 to 8 are
  // emptied, 9 keeps "town" from the first line.
  const CityList p = Places(PlaceLine("10", "20", "Alpha", "Alfa", "", "", "town") + "1\t30\t40\t7\r\n");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1]->Lat, 30);
  EXPECT_EQ(p[1]->Lon, 40);
  EXPECT_EQ(p[1]->Name, "");
  EXPECT_EQ(p[1]->PlaceClass, 2);
}

TEST(SideFileLines, ShortLineWithBareLineFeedRunsIntoTheNextLine) {
  // "1\t30\n" has two fields; the next line's text becomes fields 3 on, and
  // that next line is still read as a record of its own.
  const CityList p = Places("1\t30\n9\t50\t60\t1\tGamma\t\t\t\tcity\n");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->Lat, 30);
  // The first record takes 1 and 30 from its own line, then 9, 50, 60, 1, Gamma and two empty
  // fields from the next. Name is the 1 in field 6, which comes before Gamma in field 7, and the
  // empty field 9 gives class 5.
  EXPECT_EQ(p[0]->Lon, 9);
  EXPECT_EQ(p[0]->Value, 50.0);
  EXPECT_EQ(p[0]->DefaultName, "60");
  EXPECT_EQ(p[0]->Name, "1");
  EXPECT_EQ(p[0]->PlaceClass, 5);
  EXPECT_EQ(p[1]->Lat, 50);
  EXPECT_EQ(p[1]->Name, "Gamma");
}

TEST(SideFileLines, ZeroByteEndsTheText) {
  std::string text = PlaceLine("1", "2", "Eins", "", "", "", "city") + PlaceLine("3", "4", "Zwei", "", "", "", "town");
  // The zero byte replaces the Z, so the second line keeps its line feed, but the text ends before
  // it and the unfinished record is dropped.
  text[text.find("Zwei")] = '\0';
  const CityList p = Places(text);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]->Name, "Eins");
}

TEST(SideFileLines, LongFieldsAreCutAtTheLimit) {
  const std::string huge(5000, 'x');
  const CityList p = Places(PlaceLine("1", "2", huge, "", "", "", "city") +
                            PlaceLine("3", "4", "Danach", "", "", "", "town"));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->DefaultName, std::string(kMaxSideFieldBytes, 'x'));
  // The class still comes from field 9, so the surplus of the 5000 bytes is skipped and does not
  // spill into the following fields.
  EXPECT_EQ(p[0]->PlaceClass, 1);
  EXPECT_EQ(p[1]->Name, "Danach");
}

TEST(SideFileLines, StreetSymbolFields) {
  const SymbolList s = Symbols(
      "123456789012.7\tmotorway\t7\t100\tRoad\tDE\tA 5\t494000000\t86000000\n"
      "-5\tx\t\t\t\t\t\t-12\t-34\r\n"
      "1\t2\t3\n");
  ASSERT_EQ(s.size(), 3u);
  // The id needs more than 32 bits, and its fraction is cut: 123456789012.7 becomes 123456789012.
  EXPECT_EQ(s[0]->SymbolId, 123456789012);
  EXPECT_EQ(s[0]->SymbolClass, 7);
  EXPECT_EQ(s[0]->Text, "A 5");
  EXPECT_EQ(s[0]->Lat, 494000000);
  EXPECT_EQ(s[0]->Lon, 86000000);
  EXPECT_EQ(s[1]->SymbolId, -5);
  EXPECT_EQ(s[1]->Text, "");
  EXPECT_EQ(s[1]->Lat, -12);
  // The third line has three fields: the coordinates stay those of the line before.
  EXPECT_EQ(s[2]->SymbolClass, 3);
  EXPECT_EQ(s[2]->Lat, -12);
  EXPECT_EQ(s[2]->Lon, -34);
}

TEST(SideFileReaders, FilesAreReadIntoTheScratchListsAndMissingOnesGiveNothing) {
  TempFolder dir;
  WriteFileBytes(dir / "p",
                 PlaceLine("1", "2", "Eins", "", "", "", "city") + PlaceLine("3", "4", "Zwei", "", "", "", "town"));
  WriteFileBytes(dir / "s", "1\t\t2\t\t\t\tB 3\t10\t20\n");
  COSMSideLists reader;
  EXPECT_EQ(ReadPlaceFile(reader, dir / "p"), 2);
  EXPECT_EQ(reader.PlaceScratch.size(), 2u);
  // A failed read also empties the scratch list, so the two places from the call before do not
  // remain.
  EXPECT_EQ(ReadPlaceFile(reader, dir / "missing"), 0);
  EXPECT_TRUE(reader.PlaceScratch.empty());
  EXPECT_EQ(ReadStreetSymbolFile(reader, dir / "s"), 1);
  EXPECT_EQ(reader.SymbolScratch[0]->Text, "B 3");
  EXPECT_EQ(ReadStreetSymbolFile(reader, dir.Path()), 0);  // a folder is no file
  EXPECT_EQ(reader.ClearSideLists(), 0);
  EXPECT_TRUE(reader.SymbolScratch.empty());
}

// Entry n is the list position of the first name starting with the n-th letter, counted from A =
// 0. For Aach, Aue, Berg, entry 0 is 0, Aue adds nothing and Berg sets entry 1 to 2. A missing
// letter ends the index, so a list without an A name gives an empty one. An empty name adds no
// entry but still counts in the positions.
TEST(LetterIndex, EntriesFollowTheInitialLetters) {
  struct Case {
    std::initializer_list<const char*> Names;
    std::vector<int32_t> Index;
  };
  std::vector<int32_t> filled = {0, 1, 2};
  filled.resize(27, 3);
  const Case cases[] = {
      {{"Aach", "Berg", "Dorf"}, {0, 1}},               // no C: the letters stop
      {{"Aach", "Berg", "Celle", "[Klammer"}, filled},  // code 91 fills up to entry 26
      {{"aach", "berg"}, {0, 1}},                       // by upper case
      {{"Aach", "Aue", "Berg"}, {0, 2}},
      {{"", "Aach"}, {1}},
      {{"Berg"}, {}},               // the first letter is missing
      {{"\xC4pfel", "Aach"}, {1}},  // a byte above 127 never extends it
  };
  for (const Case& c : cases) EXPECT_EQ(BuildLetterIndex(NamedPlaces(c.Names)), c.Index);

  // A code above 91 (here '~') fills up to entry 27.
  const std::vector<int32_t> tilde = BuildLetterIndex(NamedPlaces({"Aach", "~"}));
  // The code of '~' is 126, yet the index ends at entry 27 and does not grow with the code.
  ASSERT_EQ(tilde.size(), 28u);
  EXPECT_EQ(tilde[0], 0);
  EXPECT_EQ(tilde[27], 1);
}

TEST(SideFileReaders, TimingAndIndexLines) {
  TempFolder dir;
  WriteFileBytes(dir / "s", "1\t\t2\t\t\t\tB 3\t10\t20\n");
  COSMSideLists reader;
  testing::internal::CaptureStderr();
  ReadPlaceFile(reader, dir / "c3");  // missing
  ReadStreetSymbolFile(reader, dir / "s");
  WriteLetterIndexLines({0, 12});
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find(" ms for 0 cities\r\n"), std::string::npos) << out;
  // Searching backwards from position 0 can match at the start only, so the output has to begin
  // with this text.
  EXPECT_EQ(out.rfind("whole time = ", 0), 0u) << out;
  EXPECT_NE(out.find(" ms for 1 street symbols\r\n"), std::string::npos) << out;
  // Positions are printed in decimal and padded with zeros to eight digits: 12 becomes 00000012.
  EXPECT_NE(out.find(" 0 = 00000000\r\n 1 = 00000012\r\n"), std::string::npos) << out;
}

// A list long enough to reach the large blocks: every record keeps its
// values and its address through a move, records handed over one by one sit
// between block records in list order, and clearing empties the list.
TEST(RecordListTest, BlocksAndHandedOverRecordsKeepOrderAndAddressesThroughMoves) {
  constexpr int kCount = 200000;  // about 19 MiB of records
  CityList list;
  std::vector<const COSMCityValues*> addresses;
  for (int i = 0; i < kCount; ++i) {
    // True for i = 7, 50007, 100007 and 150007, so four records arrive through unique_ptr among
    // those made by Emplace.
    if (i % 50000 == 7) {
      auto single = std::make_unique<COSMCityValues>();
      single->Lat = i;
      single->Name = "einzeln";
      list.push_back(std::move(single));
    } else {
      COSMCityValues& place = list.Emplace();
      place.Lat = i;
      place.Name = "Ort mit einem langen Namen " + std::to_string(i);
    }
    addresses.push_back(list[list.size() - 1]);
  }
  CityList moved = std::move(list);
  ASSERT_EQ(moved.size(), static_cast<size_t>(kCount));
  // The step of 997 samples 201 records and hits none of the four handed-over ones, so one of
  // those is checked by its own index below.
  for (int i = 0; i < kCount; i += 997) {
    EXPECT_EQ(moved[static_cast<size_t>(i)], addresses[static_cast<size_t>(i)]);
    EXPECT_EQ(moved[static_cast<size_t>(i)]->Lat, i);
  }
  EXPECT_EQ(moved[50007]->Name, "einzeln");
  EXPECT_EQ(moved[kCount - 1]->Name, "Ort mit einem langen Namen " + std::to_string(kCount - 1));
  int counted = 0;
  for (const COSMCityValues* p : moved) counted += p != nullptr ? 1 : 0;
  EXPECT_EQ(counted, kCount);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.Emplace().Name = "neu";  // usable again after clearing
  EXPECT_EQ(moved[0]->Name, "neu");
}
