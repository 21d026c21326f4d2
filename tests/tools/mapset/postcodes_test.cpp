// The postcode list of an import: addresses on nodes and ways, postal codes
// of places, places without code, several codes in one tag; and the whole
// import writing the list the viewer's reader reads.
#include "tools/mapset/import/osm_import.h"
#include "tools/mapset/import/postcodes.h"

#include "mapdata/map_folder.h"
#include "mapdata/postcode_list.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace mapset {
namespace {

TEST(ImportPostcodesTest, SplitPostcodes) {
  EXPECT_EQ(SplitPostcodes("12345"), std::vector<std::string>({"12345"}));
  EXPECT_EQ(SplitPostcodes(" 12345 ; 12347,12349 "), std::vector<std::string>({"12345", "12347", "12349"}));
  EXPECT_EQ(SplitPostcodes("SW1A 1AA"), std::vector<std::string>({"SW1A 1AA"}));
  EXPECT_TRUE(SplitPostcodes("").empty());
  EXPECT_TRUE(SplitPostcodes(";;").empty());
  EXPECT_TRUE(SplitPostcodes("12345678901234567").empty());                              // too long
  EXPECT_EQ(SplitPostcodes("1234\xC3\xA4;99999"), std::vector<std::string>({"99999"}));  // other bytes
}

TEST(ImportPostcodesTest, SourcesAndDeduplication) {
  PostcodeCollector c;
  // Two addresses of one postcode and city: their mean.
  c.AddAddress("99423", "Weimar", GeoPoint{509800000, 113200000});
  c.AddAddress("99423", "Weimar", GeoPoint{509800010, 113200010});
  // A place node's postal code wins over the addresses' mean.
  c.AddAddress("07743", "Jena", GeoPoint{509000000, 115000000});
  c.AddPlace("city", "Jena", "07743;07745", GeoPoint{509271000, 115892000});
  // A place without code is left out where an entry of that name is near...
  c.AddPlace("town", "Weimar", "", GeoPoint{509790000, 113290000});
  // ...and kept where none is.
  c.AddPlace("village", "Kleinschwabhausen", "", GeoPoint{509500000, 113000000});
  c.AddPlace("locality", "Flurstück", "", GeoPoint{1, 1});  // not a settlement
  c.AddAddress("99999", "  ", GeoPoint{1, 1});              // no city

  const std::vector<PostcodeEntry> e = c.Entries();
  ASSERT_EQ(e.size(), 4u);
  auto find = [&](const std::string& code, const std::string& name) -> const PostcodeEntry* {
    for (const PostcodeEntry& x : e)
      if (x.Postcode == code && x.Place == name) return &x;
    return nullptr;
  };
  ASSERT_NE(find("99423", "Weimar"), nullptr);
  EXPECT_EQ(find("99423", "Weimar")->Lat, 509800005);
  ASSERT_NE(find("07743", "Jena"), nullptr);
  EXPECT_EQ(find("07743", "Jena")->Lat, 509271000);
  EXPECT_NE(find("07745", "Jena"), nullptr);
  EXPECT_NE(find("", "Kleinschwabhausen"), nullptr);
}

TEST(ImportPostcodesTest, ImportWritesTheList) {
  const std::string osm =
      "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='test'>\n"
      " <node id='1' version='1' timestamp='2024-05-06T07:08:09Z' lat='50.0' lon='10.0'/>\n"
      " <node id='2' version='1' timestamp='2024-05-06T07:08:09Z' lat='50.0' lon='10.002'/>\n"
      " <node id='3' version='1' timestamp='2024-05-06T07:08:09Z' lat='50.002' lon='10.002'/>\n"
      " <node id='4' version='1' timestamp='2024-05-06T07:08:09Z' lat='50.01' lon='10.01'>\n"
      "  <tag k='place' v='village'/><tag k='name' v='Müsterhausen'/><tag k='postal_code' v='12345'/>\n"
      " </node>\n"
      " <node id='5' version='1' timestamp='2024-05-06T07:08:09Z' lat='50.1' lon='10.1'>\n"
      "  <tag k='addr:postcode' v='12399'/><tag k='addr:city' v='Beispielstadt'/>\n"
      " </node>\n"
      " <way id='10' version='1' timestamp='2024-05-06T07:08:09Z'>\n"
      "  <nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='1'/>\n"
      "  <tag k='building' v='yes'/><tag k='addr:postcode' v='12399'/><tag k='addr:city' v='Beispielstadt'/>\n"
      " </way>\n"
      " <way id='11' version='1' timestamp='2024-05-06T07:08:09Z'>\n"
      "  <nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/><tag k='name' v='Hauptstraße'/>\n"
      " </way>\n"
      "</osm>\n";
  TempFolder folder;
  ImportOptions options;
  options.Input = "test.osm";
  options.Folder = folder / "set";
  ImportSummary summary;
  std::string error;
  ASSERT_EQ(RunImportFromBytes(osm, "osm", options, summary, error), 0) << error;
  EXPECT_EQ(summary.Postcodes, 2);

  PostcodeList list;
  ASSERT_EQ(ReadPostcodeList(MapFileSet(options.Folder + "/" + kMapMarkerName).PostcodeFile(), list), 0);
  EXPECT_EQ(list.BadLines, 0);
  ASSERT_EQ(list.Entries.size(), 2u);
  EXPECT_EQ(list.Entries[0].Postcode, "12345");
  EXPECT_EQ(list.Entries[0].Place, "Müsterhausen");
  EXPECT_EQ(list.Entries[0].Lat, 500100000);
  EXPECT_EQ(list.Entries[1].Postcode, "12399");
  EXPECT_EQ(list.Entries[1].Place, "Beispielstadt");
  // The node at 50.1 and the building at the mean of its four node references.
  EXPECT_EQ(list.Entries[1].Lat, (501000000 + 500005000) / 2);
}

}  // namespace
}  // namespace mapset
