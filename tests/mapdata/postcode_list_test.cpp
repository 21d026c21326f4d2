// The postcode list: which lines are read and which are bad, line ends,
// comments, the size limit, and lines written back reading the same.
#include "mapdata/postcode_list.h"

#include "mapdata/map_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// One input line and the entry it should give. The expected fields count only for good lines.
// Coordinates are degrees times ten million, so 509271000 is 50.9271 degrees.
struct LineCase {
  const char* Line;
  bool Good;
  const char* Postcode;
  const char* Place;
  int32_t Lat;
  int32_t Lon;
};

// The accepted lines have exactly four fields, with whole-number coordinates inside ±900000000 and
// ±1800000000, limits included. A postcode may be missing, a place name may not.
TEST(PostcodeListTest, LinesAreReadOrRefused) {
  const LineCase cases[] = {
      {"12345\tMusterstadt\t509271000\t115892000", true, "12345", "Musterstadt", 509271000, 115892000},
      {"\tEinödhof\t-1\t-2", true, "", "Einödhof", -1, -2},  // a place without postcode
      {"SW1A 1AA\tLondon\t515014000\t-1419000", true, "SW1A 1AA", "London", 515014000, -1419000},
      {"00-950\tWarszawa\t522297000\t210122000", true, "00-950", "Warszawa", 522297000, 210122000},
      {"1234567890123456\tX\t0\t0", true, "1234567890123456", "X", 0, 0},  // 16 bytes
      {"12345678901234567\tX\t0\t0", false, "", "", 0, 0},                 // 17 bytes
      {"1\tNordpol\t900000000\t1800000000", true, "1", "Nordpol", 900000000, 1800000000},
      {"1\tSüdpol\t-900000000\t-1800000000", true, "1", "Südpol", -900000000, -1800000000},
      {"1\tX\t900000001\t0", false, "", "", 0, 0},
      {"1\tX\t0\t1800000001", false, "", "", 0, 0},
      {"1\tX\t99999999999\t0", false, "", "", 0, 0},  // eleven digits
      {"1\tX\t-\t0", false, "", "", 0, 0},
      {"1\tX\t5.5\t0", false, "", "", 0, 0},
      {"1\tX\t 5\t0", false, "", "", 0, 0},
      {"1\tX\t5\t", false, "", "", 0, 0},
      {"1\t\t5\t5", false, "", "", 0, 0},          // no name
      {"1\tX\t5", false, "", "", 0, 0},            // three fields
      {"1\tX\t5\t5\textra", false, "", "", 0, 0},  // five fields
      {"12;34\tX\t5\t5", false, "", "", 0, 0},     // other bytes in the postcode
      {"1\tA\x01z\t5\t5", false, "", "", 0, 0},    // control byte in the name
      {"", false, "", "", 0, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Line);
    PostcodeEntry e;
    // Stops the test at the first wrong verdict, because the entry's fields mean nothing after a
    // refusal.
    ASSERT_EQ(ParsePostcodeLine(c.Line, e), c.Good);
    if (!c.Good) continue;
    EXPECT_EQ(e.Postcode, c.Postcode);
    EXPECT_EQ(e.Place, c.Place);
    EXPECT_EQ(e.Lat, c.Lat);
    EXPECT_EQ(e.Lon, c.Lon);
  }
}

// Tests both sides of the limit with one-byte letters, so the number of characters equals the
// number of bytes.
TEST(PostcodeListTest, NameLengthLimit) {
  PostcodeEntry e;
  EXPECT_TRUE(ParsePostcodeLine("1\t" + std::string(kMaxPostcodePlaceBytes, 'a') + "\t0\t0", e));
  EXPECT_FALSE(ParsePostcodeLine("1\t" + std::string(kMaxPostcodePlaceBytes + 1, 'a') + "\t0\t0", e));
}

TEST(PostcodeListTest, TextWithLineEndsCommentsAndBadLines) {
  const std::string text =
      "# Postleitzahlen\r\n"
      "10115\tBerlin\t525300000\t133800000\r\n"
      "\n"
      "kaputt\n"
      "80331\tMünchen\t481370000\t115750000";  // last line without line feed
  PostcodeList list;
  ParsePostcodeText(text, list);
  ASSERT_EQ(list.Entries.size(), 2u);
  EXPECT_EQ(list.Entries[0].Place, "Berlin");
  EXPECT_EQ(list.Entries[1].Postcode, "80331");
  EXPECT_EQ(list.Entries[1].Lon, 115750000);
  // Only the word without tabs counts as bad. The comment and the blank line are passed over
  // uncounted, although the line parser itself refuses an empty line.
  EXPECT_EQ(list.BadLines, 1);
}

TEST(PostcodeListTest, WrittenLinesReadBack) {
  PostcodeEntry e{"12345", "Alt\tstadt\r\nNord", -123, 456};
  const std::string line = FormatPostcodeLine(e);
  // The tab and both line-end bytes each become one space, hence the two spaces before Nord. Left
  // as they were, they would add a field or break the line.
  EXPECT_EQ(line, "12345\tAlt stadt  Nord\t-123\t456\n");
  PostcodeEntry back;
  // The parser expects a line without its line feed, so the last byte is cut off.
  ASSERT_TRUE(ParsePostcodeLine(std::string_view(line).substr(0, line.size() - 1), back));
  EXPECT_EQ(back.Place, "Alt stadt  Nord");
}

TEST(PostcodeListTest, FileNameAndMissingFile) {
  TempFolder folder;
  const MapFileSet files(folder.Path() + "/" + kMapMarkerName);
  EXPECT_EQ(files.PostcodeFile(), folder.Path() + "/MELVOMapData.plz");
  // The list's name is made by exchanging the extension, so a path without a dot gives no name at
  // all.
  EXPECT_EQ(MapFileSet("ohne-punkt").PostcodeFile(), "");

  PostcodeList list;
  // A leftover value that the failed read has to clear, so that old results cannot be mistaken for
  // new ones.
  list.BadLines = 7;
  EXPECT_EQ(ReadPostcodeList(files.PostcodeFile(), list), -1);
  EXPECT_TRUE(list.Entries.empty());
  EXPECT_EQ(list.BadLines, 0);

  // The temporary stream is closed at the end of this statement, so the line is on disk before it
  // is read.
  std::ofstream(files.PostcodeFile(), std::ios::binary) << "99999\tEnde\t1\t2\n";
  ASSERT_EQ(ReadPostcodeList(files.PostcodeFile(), list), 0);
  ASSERT_EQ(list.Entries.size(), 1u);
  EXPECT_EQ(list.Entries[0].Place, "Ende");
}

}  // namespace
