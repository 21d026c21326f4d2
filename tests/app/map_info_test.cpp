/*
 * Checks how the line about the map set is made in two stages. MapInfoTextFor derives the path of
 * the information file from a marker path, reads it and returns bytes; MapInfoDisplayText turns
 * such bytes into text for the window. The first stage has three outcomes: a file that is not
 * there, a file without a usable document, and a line made of name and date. A table covers the
 * file contents, single tests cover the paths and the file system.
 */
#include "app/map_info.h"

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The label is also the test's name, so it must be unique and fit for an identifier. The content
// is a std::string because some cases hold zero bytes.
struct InfoCase {
  const char* label;
  std::string content;
  std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.label; }

class MapInfoTextTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(MapInfoTextTest, ReadsTheInformationFileOfTheMapSet) {
  TempFolder folder;
  // Only the path of the marker matters: the file itself is not created.
  const std::string marker = folder / "MELVOMapData.HLP";
  WriteFileBytes(folder / "MELVOMapData.info", GetParam().content);
  EXPECT_EQ(MapInfoTextFor(marker), GetParam().expected);
}

// Counts as the first node, and the root element is expected after it. A document that starts with
// its root therefore reads as not present, while a comment in the declaration's place works just
// as well.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The line is "Karte: ", the name, a space and the date, with nothing in place of a missing part:
// no date leaves one trailing space, neither part leaves two spaces. Binary contents pass their
// length, 9, since a plain literal would end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapInfoTextTest,
    ::testing::Values(
        InfoCase{"NameAndDate", kDeclaration + "<mapinfo><name>Europa</name><date>2025-03</date></mapinfo>",
                 "Karte: Europa 2025-03"},
        InfoCase{"ElementNameNotLookedAt", kDeclaration + "<x><date>2025-03</date><name>Europa</name></x>",
                 "Karte: Europa 2025-03"},
        InfoCase{"NoDeclaration", "<mapinfo><name>Europa</name><date>2025-03</date></mapinfo>",
                 "Karteninfo nicht vorhanden"},
        InfoCase{"Empty", "", "Karteninfo nicht vorhanden"},
        InfoCase{"ChildNamesAreCaseSensitive", kDeclaration + "<m><Name>Europa</Name><DATE>1</DATE></m>", "Karte:  "},
        InfoCase{"DateMissing", kDeclaration + "<m><name>Europa</name></m>", "Karte: Europa "},
        InfoCase{"LaterChildReplacesEarlier",
                 kDeclaration + "<m><name>A</name><date>1</date><name>B</name><date>2</date></m>", "Karte: B 2"},
        InfoCase{"TextKeptUnchanged", kDeclaration + "<m><name> Nord &amp; Süd\n</name><date>2025</date></m>",
                 "Karte:  Nord &amp; Süd\n 2025"},
        InfoCase{"CommentCountsAsFirstNode", "<!-- Karte --><m><name>N</name><date>D</date></m>", "Karte: N D"},
        InfoCase{"Binary", std::string("\x00\xff\x01<\x80\xfe>\x00\x00", 9), "Karteninfo nicht vorhanden"},
        InfoCase{"BinaryAfterDeclaration", kDeclaration + std::string("<\x01\xff\x00\x7f>\xc3<\x00", 9) + "\x80",
                 "Karte:  "},
        InfoCase{"LongName", kDeclaration + "<m><name>" + std::string(10000, 'N') + "</name><date>D</date></m>",
                 "Karte: " + std::string(10000, 'N') + " D"},
        InfoCase{"BrokenUtf8KeptAsBytes", kDeclaration + "<m><name>K\xc3</name><date>\xe2\x82</date></m>",
                 "Karte: K\xc3 \xe2\x82"}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.label); });

TEST(MapInfoText, MissingFileIsReported) {
  TempFolder folder;
  EXPECT_EQ(MapInfoTextFor(folder / "MELVOMapData.HLP"), "Karteninfo konnte nicht gefunden werden");
}

TEST(MapInfoText, AFolderOfThatNameIsReadAsAnEmptyDocument) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "MELVOMapData.info").c_str(), 0700), 0);
  // The path exists, so the answer is not "not found"; it yields no bytes, so it equals that of an
  // empty file.
  EXPECT_EQ(MapInfoTextFor(folder / "MELVOMapData.HLP"), "Karteninfo nicht vorhanden");
}

TEST(MapInfoText, UnreadableFileIsReadAsAnEmptyDocument) {
  TempFolder folder;
  const std::string info = folder / "MELVOMapData.info";
  // The content is valid and would give "Karte: N D" if it could be read, so the expected text can
  // only come from the failed read.
  WriteFileBytes(info, kDeclaration + "<m><name>N</name><date>D</date></m>");
  ASSERT_EQ(::chmod(info.c_str(), 0), 0);
  // Permission bits do not stop root, so the case cannot be produced there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  EXPECT_EQ(MapInfoTextFor(folder / "MELVOMapData.HLP"), "Karteninfo nicht vorhanden");
}

TEST(MapInfoText, BareMarkerNameLooksInTheCurrentFolder) {
  // Without a map folder the base is "MELVOMapData." in the current folder,
  // where the test runs no map set.
  EXPECT_EQ(MapInfoTextFor("MELVOMapData.HLP"), "Karteninfo konnte nicht gefunden werden");
}

// With a dot the base keeps the folder and ends at the dot; without one even the folder is
// dropped, so the temporary folder plays no part.
TEST(MapInfoText, MarkerWithoutDotUsesTheFileInfo) {
  TempFolder folder;
  // The base is empty, so the information file is "info" in the current folder.
  EXPECT_EQ(MapInfoTextFor(folder.Path() + "/marker"), "Karteninfo konnte nicht gefunden werden");
}

TEST(MapInfoDisplay, DecodesLikeOtherMapNames) {
  // The literal is split because a hex escape takes in every hex digit after it, and the "d" would
  // become part of it.
  EXPECT_EQ(MapInfoDisplayText("Karte: Nord &amp; S\xc3\xbc"
                               "d 2025"),
            u"Karte: Nord & Süd 2025");
  // The byte 0xFC cannot occur in valid UTF-8 and is read as the single character ü instead.
  EXPECT_EQ(MapInfoDisplayText("Karte: M\xfc"
                               "nchen 1"),
            u"Karte: München 1");
  // A sequence cut short by the end becomes one replacement character.
  EXPECT_EQ(MapInfoDisplayText("Karte: K \xe2\x82"), u"Karte: K \xfffd");
  // Long names pass through without being shortened.
  EXPECT_EQ(MapInfoDisplayText(std::string(10000, 'N')).size(), 10000u);
}

}  // namespace
