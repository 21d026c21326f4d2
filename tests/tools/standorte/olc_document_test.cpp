// The locations file as the editor reads and writes it: the viewer's layout
// byte for byte, coordinates with seven decimals, and everything the editor
// does not show kept through a save.
#include "tools/standorte/olc_document.h"

#include <gtest/gtest.h>

namespace standorte {
namespace {

const std::string kHeader = "<olc version=\"1.1\" creator=\" MELVO-Trevisk https://example.invalid\">\r\n";

// Name and extra go in unescaped. Extra lands after the known fields and before the closing tag,
// which is where a save puts children the editor doesn't know.
std::string Block(const std::string& lat, const std::string& lon, const std::string& name,
                  const std::string& extra = std::string()) {
  return "  <wpt lat=\"" + lat + "\" lon=\"" + lon + "\">\r\n" +
         "    <id>7</id>\r\n"
         "    <name>" +
         name +
         "</name>\r\n"
         "    <location>Musterstadt</location>\r\n"
         "    <zip>12345</zip>\r\n"
         "    <addlocation></addlocation>\r\n"
         "    <areacode>0361</areacode>\r\n"
         "    <type>Kunde</type>\r\n"
         "    <deleteflag></deleteflag>\r\n"
         "    <deletedate></deletedate>\r\n"
         "    <deleteuser></deleteuser>\r\n" +
         extra + "  </wpt>\r\n";
}

// A failed read is reported but doesn't stop the test, since a function returning a value can't
// use ASSERT.
OlcDocument Read(const std::string& bytes) {
  OlcDocument document;
  EXPECT_TRUE(document.Read(bytes));
  return document;
}

// The document holds the text between the tags as it stands in the file: a bare & or a quote is
// neither decoded on reading nor escaped on writing.
TEST(OlcDocumentTest, ViewerFileComesBackByteForByte) {
  const std::string file = kHeader + Block("50.9271000", "11.5892000", "Depot & Lager") +
                           Block("51.0000000", "-0.1234567", "Kunde \"A\"") + "</olc>\r\n";
  const OlcDocument document = Read(file);
  ASSERT_EQ(document.Entries().size(), 2u);
  EXPECT_EQ(document.Entries()[0].Field(OlcField::Name), "Depot & Lager");
  EXPECT_EQ(document.Serialize(), file);
}

TEST(OlcDocumentTest, EmptyListKeepsHeaderAndFooter) {
  const std::string file = kHeader + "</olc>\r\n";
  EXPECT_EQ(Read(file).Serialize(), file);
}

// Usable numbers get seven decimals: a comma counts as the decimal point, an empty text becomes
// zero and 0.12345678 is rounded up to 0.1234568. Text that gives no usable degree, such as
// "12abc", the overflowing "1e400" or "2000", is kept as written so that a save doesn't destroy
// it.
TEST(OlcDocumentTest, CoordinateTexts) {
  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {
      {"50.9271", "50.9271000"}, {"51,5", "51.5000000"},      {"-0.1234567", "-0.1234567"},
      {"", "0.0000000"},         {"12abc", "12abc"},          {"1e400", "1e400"},
      {"2000", "2000"},          {"0.12345678", "0.1234568"}, {"-180", "-180.0000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(OlcCoordinateText(c.In), c.Out) << c.In;
  EXPECT_EQ(OlcDegrees(509271000), "50.9271000");
  // The whole degrees are zero here, and zero has no sign, so the minus must be taken from the
  // full value.
  EXPECT_EQ(OlcDegrees(-1234567), "-0.1234567");
}

TEST(OlcDocumentTest, WhatTheEditorDoesNotShowSurvives) {
  const std::string prolog = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<!-- von Hand -->\r\n";
  const std::string extra =
      "    <note>Rampe 3</note>\r\n"
      "    <ext><a>1</a>\r\n"
      "      <b x=\"2\"/>\r\n"
      "    </ext>\r\n";
  const std::string route = "  <rte name=\"Tour 1\"><rtept lat=\"1\" lon=\"2\"/>\r\n  </rte>\r\n";
  // The third element has an extra attribute and borrows its fields from an empty block, cut at
  // the id; that piece brings its own closing tag.
  const std::string file = prolog + kHeader + Block("50.0000000", "10.0000000", "A", extra) + route +
                           "  <wpt lat=\"1.0000000\" lon=\"2.0000000\" icon=\"depot\">\r\n" +
                           Block("", "", "").substr(Block("", "", "").find("    <id>")) + "</olc>\r\n" +
                           "<!-- danach -->\r\n";
  OlcDocument document = Read(file);
  ASSERT_EQ(document.Entries().size(), 3u);
  EXPECT_TRUE(document.Entries()[0].IsLocation);
  EXPECT_EQ(document.Entries()[0].OtherChildren.size(), 2u);
  // The route is an entry too, only not a location. That keeps its place between the two locations
  // on a save.
  EXPECT_FALSE(document.Entries()[1].IsLocation);
  ASSERT_EQ(document.Entries()[2].OtherAttributes.size(), 1u);
  EXPECT_EQ(document.Serialize(), file);

  // Changed fields change; the rest stays.
  document.Entries()[0].Field(OlcField::Name) = "B";
  std::string expected = file;
  // 14 is the length of "<name>A</name>", so only the first location's name changes in the
  // expected text.
  expected.replace(expected.find("<name>A</name>"), 14, "<name>B</name>");
  EXPECT_EQ(document.Serialize(), expected);
}

// Where something is repeated the last one wins: the second olc element, lat "3" and name "y".
TEST(OlcDocumentTest, LastOlcElementAndRepeatedFields) {
  const std::string file =
      "<olc a=\"1\">\r\n</olc>\r\n"
      "<olc b=\"2\">\r\n  <wpt lat=\"1\" lat=\"3\" lon=\"4\"><name>x</name><name>y</name></wpt>\r\n</olc>\r\n";
  const OlcDocument document = Read(file);
  ASSERT_EQ(document.Entries().size(), 1u);
  EXPECT_EQ(document.OlcAttributes(), "b=\"2\"");
  EXPECT_EQ(document.Entries()[0].Lat, "3");
  EXPECT_EQ(document.Entries()[0].Field(OlcField::Name), "y");
  const std::string out = document.Serialize();
  // rfind with position 0 tests whether the text starts this way. The earlier olc element isn't
  // edited but still has to be written in front.
  EXPECT_EQ(out.rfind("<olc a=\"1\">\r\n</olc>\r\n<olc b=\"2\">\r\n", 0), 0u);
  // The input isn't in the editor's layout, so it can't come back byte for byte; the coordinates
  // gain their seven decimals.
  EXPECT_NE(out.find("  <wpt lat=\"3.0000000\" lon=\"4.0000000\">\r\n"), std::string::npos);
}

TEST(OlcDocumentTest, NoOlcElement) {
  OlcDocument document;
  // A wpt alone doesn't make a locations file, with or without an XML declaration before it.
  EXPECT_FALSE(document.Read("<gps><wpt/></gps>"));
  EXPECT_FALSE(document.Read("<?xml version=\"1.0\"?>\r\n<gps><wpt/></gps>"));
  EXPECT_FALSE(document.Read(""));
}

TEST(OlcDocumentTest, AnEarlierElementWithChildrenIsKeptWhole) {
  // The first element is read as a stream; when the olc element comes later
  // the first must still be written back with its children.
  const std::string file = "<liste><a>1</a>\r\n</liste>\r\n<olc>\r\n  <x/>\r\n</olc>\r\n";
  const OlcDocument document = Read(file);
  // The one entry is the unknown x; the earlier element is kept but isn't counted among the
  // entries.
  ASSERT_EQ(document.Entries().size(), 1u);
  EXPECT_EQ(document.Serialize(), file);
}

}  // namespace
}  // namespace standorte
