/*
 * Checks the writing of locations to an olc file, the reading back of such a file, and the
 * temporary file class. The writer hands its text piece by piece to a sink, and the reader turns
 * the children of an olc element into records that replace the lists of the layers. Both leave out
 * layers whose day list was not built. A file that is missing, unreadable or without an olc
 * element must leave the locations as they were, whereas an empty olc element clears them. Most
 * write and read tests run on a small engine whose layers are added one by one.
 */
#include "locations/location_exchange.h"

#include "gps/gps_load.h"
#include "platform/temp_file.h"
#include "render/layer.h"
#include "tests/gps/gps_test_support.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "xml/xml_parse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Latitude and longitude are in units of 1e-7 degrees: 509271000 is 50.9271. The other members
// keep the defaults of a new record.
COSMGPS Location(int32_t lat, int32_t lon, const std::string& name) {
  COSMGPS record;
  record.Lat = lat;
  record.Lon = lon;
  record.Name = name;
  return record;
}

// A main engine with GPS layers whose day lists are built, as after a load.
struct ExchangeFixture {
  // Without days the layer is one that the writer and the reader have to pass over. The reference
  // stays good after the move and after further layers are added, because the layer is held by
  // pointer and only the pointer moves.
  CGpsEngineData& AddLayer(bool withDays = true) {
    auto layer = std::make_unique<COSMThread>();
    layer->Kind = 4;
    CGpsEngineData& data = GpsDataOf(*layer->Engine);
    if (withDays) RebuildDayList(data);
    main.Layers.push_back(std::move(layer));
    return data;
  }
  // Stores a copy, so the caller's record can be changed or reused. The returned reference
  // survives growth of the list, as the list holds pointers to the records.
  static COSMGPS& Add(CGpsEngineData& data, const COSMGPS& record) {
    data.Locations.push_back(std::make_unique<COSMGPS>(record));
    return *data.Locations.back();
  }
  std::string Write(const std::string& creator = "https://melvo.example") const {
    std::string bytes;
    EXPECT_EQ(WriteLocationFile(main, creator,
                                [&bytes](const std::string& piece) {
                                  // Returning true tells the writer to go on; the result must then
                                  // be 0. The pieces are joined in the order of the calls.
                                  bytes += piece;
                                  return true;
                                }),
              0);
    return bytes;
  }
  CVUVErir main;
};

// Lines end in CR LF, and the creator text begins with a blank; both are part of the expected
// bytes.
const char* const kHeader = "<olc version=\"1.1\" creator=\" MELVO-Trevisk https://melvo.example\">\r\n";
const char* const kFooter = "</olc>\r\n";

// Seven decimals, with the sign kept when the whole degrees are 0: -1234567 gives -0.1234567. The
// writer does not check the range either. INT32_MIN must come out as -214.7483648, although its
// absolute value does not fit into 32 bits.
TEST(OlcWrite, FirstLineOfEachBlock) {
  struct Row {
    int32_t lat, lon;
    const char* line;
  };
  const Row rows[] = {
      {509271000, 115892000, "  <wpt lat=\"50.9271000\" lon=\"11.5892000\">\r\n"},
      {510000000, -1234567, "  <wpt lat=\"51.0000000\" lon=\"-0.1234567\">\r\n"},
      {0, 0, "  <wpt lat=\"0.0000000\" lon=\"0.0000000\">\r\n"},
      {-1, 1, "  <wpt lat=\"-0.0000001\" lon=\"0.0000001\">\r\n"},
      {-900000000, 1800000000, "  <wpt lat=\"-90.0000000\" lon=\"180.0000000\">\r\n"},
      {INT32_MIN, INT32_MAX, "  <wpt lat=\"-214.7483648\" lon=\"214.7483647\">\r\n"},
  };
  for (const Row& row : rows) {
    const std::string block = OlcBlock(Location(row.lat, row.lon, ""));
    // The cut is made after the line feed, so the CR LF is compared as well.
    EXPECT_EQ(block.substr(0, block.find('\n') + 1), row.line) << row.lat << " " << row.lon;
  }
}

TEST(OlcWrite, PointAsSeparatorWhateverTheLocale) {
  // Copied into a string because setlocale may overwrite the text it returned on the next call.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  // The same locale goes by different names from system to system; the first one installed is
  // enough.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  const std::string block = OlcBlock(Location(509271000, 115892000, ""));
  // Restored before the skip and the comparison, both of which may leave the test. Otherwise the
  // comma would stay in force for the tests that follow.
  std::setlocale(LC_NUMERIC, before.c_str());
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(block.substr(0, block.find('\n') + 1), "  <wpt lat=\"50.9271000\" lon=\"11.5892000\">\r\n");
}

TEST(OlcWrite, WholeFileByteForByte) {
  ExchangeFixture f;
  CGpsEngineData& data = f.AddLayer();
  COSMGPS first = Location(509271000, 115892000, "Lager & Hof");
  first.Id = "17";
  first.Location = "Jena";
  first.Zip = "07743";
  first.AddLocation = "Tor 2";
  first.AreaCode = "03641";
  first.Type = "Kunde";
  first.User = 1;
  first.Color = 0xFFF03030;
  first.Driver = "Fahrer 1";
  first.Km = "12";
  ExchangeFixture::Add(data, first);
  // A record marked as deleted is still written, together with its flag, date and user, so that
  // the deletion travels with the file.
  COSMGPS gone = Location(510000000, -1234567, "Alt");
  gone.DeleteFlag = "1";
  gone.DeleteDate = "01.02.2024";
  gone.DeleteUser = "anna";
  ExchangeFixture::Add(data, gone);

  // Members as stored: the ampersand is not escaped; colour, user, driver
  // and odometer are not part of the file.
  const std::string expected = std::string(kHeader) +
                               "  <wpt lat=\"50.9271000\" lon=\"11.5892000\">\r\n"
                               "    <id>17</id>\r\n"
                               "    <name>Lager & Hof</name>\r\n"
                               "    <location>Jena</location>\r\n"
                               "    <zip>07743</zip>\r\n"
                               "    <addlocation>Tor 2</addlocation>\r\n"
                               "    <areacode>03641</areacode>\r\n"
                               "    <type>Kunde</type>\r\n"
                               "    <deleteflag></deleteflag>\r\n"
                               "    <deletedate></deletedate>\r\n"
                               "    <deleteuser></deleteuser>\r\n"
                               "  </wpt>\r\n"
                               "  <wpt lat=\"51.0000000\" lon=\"-0.1234567\">\r\n"
                               "    <id></id>\r\n"
                               "    <name>Alt</name>\r\n"
                               "    <location></location>\r\n"
                               "    <zip></zip>\r\n"
                               "    <addlocation></addlocation>\r\n"
                               "    <areacode></areacode>\r\n"
                               "    <type></type>\r\n"
                               "    <deleteflag>1</deleteflag>\r\n"
                               "    <deletedate>01.02.2024</deletedate>\r\n"
                               "    <deleteuser>anna</deleteuser>\r\n"
                               "  </wpt>\r\n" +
                               kFooter;
  EXPECT_EQ(f.Write(), expected);
}

// There are no layers, so the output is the header and footer alone and the address is the only
// thing that varies.
TEST(OlcWrite, CreatorAddressIsTheSetting) {
  ExchangeFixture f;
  EXPECT_EQ(
      f.Write("https://beispiel.example/werk"),
      std::string("<olc version=\"1.1\" creator=\" MELVO-Trevisk https://beispiel.example/werk\">\r\n") + kFooter);
}

TEST(OlcWrite, OnlyHeaderAndFooterWithoutLocations) {
  {
    ExchangeFixture none;  // no layers at all
    EXPECT_EQ(none.Write(), std::string(kHeader) + kFooter);
  }
  {
    ExchangeFixture empty;
    empty.AddLayer();
    EXPECT_EQ(empty.Write(), std::string(kHeader) + kFooter);
  }
  {
    // A layer without a day list takes no part, even with locations.
    ExchangeFixture noDays;
    ExchangeFixture::Add(noDays.AddLayer(false), Location(1, 2, "x"));
    EXPECT_EQ(noDays.Write(), std::string(kHeader) + kFooter);
  }
}

TEST(OlcWrite, EveryLayerInLayerOrder) {
  ExchangeFixture f;
  ExchangeFixture::Add(f.AddLayer(), Location(10000000, 0, "A"));
  // Placed between the two others so that skipping it must neither end the walk nor disturb the
  // order.
  ExchangeFixture::Add(f.AddLayer(false), Location(20000000, 0, "skipped"));
  ExchangeFixture::Add(f.AddLayer(), Location(30000000, 0, "B"));
  const std::string bytes = f.Write();
  EXPECT_LT(bytes.find("<name>A</name>"), bytes.find("<name>B</name>"));
  EXPECT_EQ(bytes.find("skipped"), std::string::npos);
}

// Three locations make five pieces: header, three blocks, footer. The loop lets each of them fail
// once.
TEST(OlcWrite, StopsWhenTheSinkFails) {
  ExchangeFixture f;
  CGpsEngineData& data = f.AddLayer();
  for (int i = 0; i < 3; ++i) ExchangeFixture::Add(data, Location(i, i, "n"));
  for (int failAt = 0; failAt < 5; ++failAt) {
    int calls = 0;
    // The sink returns false on call number failAt, counted from 0. The count must then stand at
    // failAt + 1: one more would mean the writer went on after the failure.
    EXPECT_EQ(WriteLocationFile(f.main, "x", [&](const std::string&) { return calls++ != failAt; }), -1);
    EXPECT_EQ(calls, failAt + 1);
  }
}

// The records are used after the parsed document has ended, so they must own their text. hadOlc
// tells an olc element without children from no olc element at all; the list is empty in both
// cases.
GpsRecordList ReadBack(const std::string& bytes, bool* hadOlc = nullptr) {
  CXMLParse document;
  document.LoadBytes(bytes, "x.olc");
  GpsRecordList out;
  const bool found = ReadOlcLocations(document, out);
  if (hadOlc != nullptr) *hadOlc = found;
  return out;
}

// The element name of a child does not matter: wpt, ort and leer each become a record. A decimal
// comma is accepted, so 50,5 gives 505000000, and -0.00000009 is less than one unit and becomes 0.
TEST(OlcRead, ChildrenOfAnyNameWithDefaultsOfANewRecord) {
  bool found = false;
  const GpsRecordList read = ReadBack(
      "<?xml version=\"1.0\"?>\r\n<olc version=\"1.1\">\r\n"
      "  <wpt lat=\"50,5\" lon=\"-0.00000009\"><name>A &amp; B</name><zip> 07743</zip><user>1</user>"
      "<color>-1</color><driver>x</driver><km>3</km></wpt>\r\n"
      "  <ort lat=\"1\" lon=\"2\" lat=\"3\"><name>erst</name><name>zuletzt</name><deleteflag>1</deleteflag></ort>\r\n"
      "  <leer/>\r\n"
      "</olc>\r\n",
      &found);
  ASSERT_TRUE(found);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->Lat, 505000000);
  EXPECT_EQ(read[0]->Lon, 0);  // truncated towards zero
  // Entities stay as they are written. This matches the writer, which does not escape: decoding
  // here would change texts on their way through a file.
  EXPECT_EQ(read[0]->Name, "A &amp; B");
  EXPECT_EQ(read[0]->Zip, " 07743");
  // Not part of the format: the record keeps the defaults.
  EXPECT_EQ(read[0]->User, 0);
  EXPECT_EQ(read[0]->Color, 0xFF30F030u);
  EXPECT_EQ(read[0]->Driver, "");
  EXPECT_EQ(read[0]->Km, "");
  // Last occurrence wins, for attributes and child elements.
  EXPECT_EQ(read[1]->Lat, 30000000);
  EXPECT_EQ(read[1]->Lon, 20000000);
  EXPECT_EQ(read[1]->Name, "zuletzt");
  EXPECT_EQ(read[1]->DeleteFlag, "1");
  // An element with neither attributes nor children still yields a record, at position 0, 0.
  EXPECT_EQ(read[2]->Lat, 0);
  EXPECT_EQ(read[2]->Name, "");
}

// A later olc element replaces an earlier one instead of adding to it, while other elements after
// it do not count. The name is matched with its case, so OLC is not found.
TEST(OlcRead, TheLastTopLevelOlcCounts) {
  struct Row {
    const char* bytes;
    bool found;
    size_t count;
    const char* firstName;
  };
  const Row rows[] = {
      {"<olc><a><name>1</name></a></olc><olc><b><name>2</name></b><c/></olc>", true, 2, "2"},
      {"<olc><a><name>1</name></a></olc><andere><b/></andere>", true, 1, "1"},
      {"<olc></olc>", true, 0, ""},
      {"<gpx><olc><a/></olc></gpx>", false, 0, ""},  // only top-level elements count
      {"<OLC><a/></OLC>", false, 0, ""},
      {"", false, 0, ""},
      {"garbage \x01\xFF", false, 0, ""},
  };
  for (const Row& row : rows) {
    // Starts as the opposite of the expectation, so the row passes only if the reader's answer
    // really arrives.
    bool found = !row.found;
    const GpsRecordList read = ReadBack(row.bytes, &found);
    EXPECT_EQ(found, row.found) << row.bytes;
    ASSERT_EQ(read.size(), row.count) << row.bytes;
    if (row.count > 0) {
      EXPECT_EQ(read[0]->Name, row.firstName) << row.bytes;
    }
  }
}

// User and colour are not in the file. A location with user 1 and colour 0xFFF03030 therefore
// comes back with the defaults 0 and 0xFF30F030, while position, name and deletion marks survive.
TEST(OlcRead, RoundTripMakesUserLocationsOrdinary) {
  ExchangeFixture f;
  CGpsEngineData& data = f.AddLayer();
  COSMGPS mine = Location(509271000, 115892000, "15.03.2024 10:00:00");
  mine.User = 1;
  mine.Color = 0xFFF03030;
  ExchangeFixture::Add(data, mine);
  // The raw ampersand makes the trip unescaped in the file, and the reader has to accept it as
  // ordinary text.
  COSMGPS gone = Location(-1234567, 510000000, "Alt & neu");
  gone.DeleteFlag = "1";
  gone.DeleteDate = "02.02.2024";
  gone.DeleteUser = "bert";
  gone.Id = "9";
  ExchangeFixture::Add(data, gone);

  const GpsRecordList read = ReadBack(f.Write());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->Lat, 509271000);
  EXPECT_EQ(read[0]->Lon, 115892000);
  EXPECT_EQ(read[0]->Name, "15.03.2024 10:00:00");
  EXPECT_EQ(read[0]->User, 0);
  EXPECT_EQ(read[0]->Color, 0xFF30F030u);
  EXPECT_EQ(read[1]->Lat, -1234567);
  EXPECT_EQ(read[1]->Lon, 510000000);
  EXPECT_EQ(read[1]->Name, "Alt & neu");
  EXPECT_EQ(read[1]->Id, "9");
  EXPECT_EQ(read[1]->DeleteFlag, "1");
  EXPECT_EQ(read[1]->DeleteDate, "02.02.2024");
  EXPECT_EQ(read[1]->DeleteUser, "bert");
}

// Each test starts with two layers that have day lists. The first holds one selected location, the
// second none, so a change to either is visible.
class OlcFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    first = &f.AddLayer();
    second = &f.AddLayer();
    ExchangeFixture::Add(*first, Location(1, 2, "bisher"));
    first->SelectedLocation = 0;
    // This is just a name: nothing is created here, and each test puts in its place what it needs.
    path = dir / "tmp123456";
  }
  // The kept state includes the selection and the empty second layer. An ASSERT here leaves this
  // helper but not the calling test.
  void ExpectKept() const {
    ASSERT_EQ(first->Locations.size(), 1u);
    EXPECT_EQ(first->Locations[0]->Name, "bisher");
    EXPECT_EQ(first->SelectedLocation, 0);
    EXPECT_TRUE(second->Locations.empty());
  }
  TempFolder dir;
  ExchangeFixture f;
  // Both point into layers owned by f and stay valid when a test adds another layer.
  CGpsEngineData* first = nullptr;
  CGpsEngineData* second = nullptr;
  std::string path;
};

TEST_F(OlcFileTest, MissingFileKeepsTheLocations) {
  EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::Missing);
  ExpectKept();
}

// A well-formed file of another kind is treated like an empty or garbled one: the answer is NoOlc,
// and nothing is replaced.
TEST_F(OlcFileTest, FileWithoutOlcKeepsTheLocations) {
  for (const char* bytes : {"", "<?xml version=\"1.0\"?>\n<gpx><wpt lat=\"1\" lon=\"1\"/></gpx>\n", "\xFF\xFE\x00"}) {
    WriteFileBytes(path, bytes);
    EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::NoOlc) << bytes;
    ExpectKept();
  }
}

TEST_F(OlcFileTest, FolderOrPipeInPlaceOfTheFileKeepsTheLocations) {
  std::filesystem::create_directory(path);
  // The name exists, so the answer is Unreadable and not Missing.
  EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::Unreadable);
  ExpectKept();
  // The name has to be free again, or mkfifo would fail.
  std::filesystem::remove(path);
  // A pipe would block a reader that opened it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::Unreadable);
  ExpectKept();
}

TEST_F(OlcFileTest, OlcReplacesTheLocationsOfEveryLayerWithDays) {
  CGpsEngineData& noDays = f.AddLayer(false);
  ExchangeFixture::Add(noDays, Location(5, 5, "bleibt"));
  // Taken before the read, as the check below needs the value from before the replacement.
  const uint64_t revision = first->Revision;
  WriteFileBytes(path, "<olc><wpt lat=\"51\" lon=\"12\"><name>neu</name></wpt><x/></olc>");
  EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::Replaced);
  for (CGpsEngineData* data : {first, second}) {
    ASSERT_EQ(data->Locations.size(), 2u);
    EXPECT_EQ(data->Locations[0]->Name, "neu");
    EXPECT_EQ(data->Locations[0]->Lat, 510000000);
    EXPECT_EQ(data->Locations[0]->Lon, 120000000);
    // The old selection was index 0 of a list that is gone. Keeping it would select the first new
    // location, which nobody chose.
    EXPECT_EQ(data->SelectedLocation, -1);
  }
  // Each layer gets records of its own. The lists own their records, so the same one in two lists
  // would be freed twice.
  EXPECT_NE(first->Locations[0].get(), second->Locations[0].get());
  // The GPS layer's kept drawing must notice the change.
  EXPECT_GT(first->Revision, revision);
  ASSERT_EQ(noDays.Locations.size(), 1u);
  EXPECT_EQ(noDays.Locations[0]->Name, "bleibt");
}

// An olc element without children is a valid list of no locations, so it clears the list, unlike a
// file that has no olc element.
TEST_F(OlcFileTest, EmptyOlcEmptiesTheLocations) {
  WriteFileBytes(path, "<olc version=\"1.1\"></olc>\r\n");
  EXPECT_EQ(ReadLocationFile(f.main, path), OlcReadBack::Replaced);
  EXPECT_TRUE(first->Locations.empty());
}

// Both files exist at the same time in one folder and with one prefix, so the names have to
// differ. The slash at the end of the second folder name must make no difference.
TEST(TempFile, CreatesExclusivelyWithPrefix) {
  TempFolder dir;
  platform::TempFile a, b;
  ASSERT_TRUE(a.Create(dir.Path(), "tmp"));
  ASSERT_TRUE(b.Create(dir.Path() + "/", "tmp"));
  EXPECT_NE(a.Path(), b.Path());
  for (const platform::TempFile* file : {&a, &b}) {
    const std::string name = std::filesystem::path(file->Path()).filename().string();
    EXPECT_EQ(name.rfind("tmp", 0), 0u) << name;
    EXPECT_EQ(std::filesystem::path(file->Path()).parent_path(), std::filesystem::path(dir.Path()));
    struct stat st {};
    ASSERT_EQ(::stat(file->Path().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must let the owner read and write and nobody
    // else do anything.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  ASSERT_TRUE(a.Write("ab\r\n", 4));
  // Closed before the file is read back, so that the comparison sees the finished file.
  EXPECT_TRUE(a.Close());
  EXPECT_EQ(ReadFileBytes(a.Path()), "ab\r\n");
  EXPECT_TRUE(platform::RemoveFile(a.Path()));
  EXPECT_FALSE(std::filesystem::exists(a.Path()));
  EXPECT_TRUE(platform::RemoveFile(a.Path()));  // gone already counts as removed
}

// Tries an empty folder name, a folder that does not exist and a plain file in its place. After a
// failed Create the object stays closed, and Write reports failure.
TEST(TempFile, NoFolderNoFile) {
  TempFolder dir;
  platform::TempFile file;
  EXPECT_FALSE(file.Create("", "tmp"));
  EXPECT_FALSE(file.Create(dir / "fehlt", "tmp"));
  WriteFileBytes(dir / "datei", "x");
  EXPECT_FALSE(file.Create(dir / "datei", "tmp"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("x", 1));
}

TEST(TempFile, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  // Mode 0500 takes away the right to create entries. The test gives 0700 back at the end, since
  // entries cannot be removed from a folder without write permission either.
  TempFolder dir;
  ::chmod(dir.Path().c_str(), 0500);
  platform::TempFile file;
  EXPECT_FALSE(file.Create(dir.Path(), "tmp"));
  ::chmod(dir.Path().c_str(), 0700);
}

}  // namespace
