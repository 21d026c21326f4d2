// The GPS file reader against a straightforward reference: the document read
// as a whole tree by the XML reader, the records built from the tree with the
// C library's conversions. Over the fuzz seeds, generated documents and
// damaged copies of them, both must give the same lists, status and notice;
// the number conversions must give the same bits as strtod/strtol.
#include "gps/gps_load.h"

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "xml/xml_parse.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, declared here
#include <random>
#include <string>
#include <vector>

namespace {

locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

double RefAtof(const std::string& text) { return ::strtod_l(text.c_str(), nullptr, CLocale()); }

int32_t RefAtoi(const std::string& text) {
  const long value = ::strtol_l(text.c_str(), nullptr, 10, CLocale());
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string CommasToPoints(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

int32_t RefDegrees(const std::string& text) {
  const double world = RefAtof(CommasToPoints(text)) * 10000000.0;
  if (std::isnan(world)) return 0;
  if (world >= 2147483648.0) return INT32_MAX;
  if (world <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(world);
}

int32_t RefUser(const std::string& text) { return RefAtoi(CommasToPoints(text)); }

uint32_t RefColour(const std::string& text) {
  const double value = RefAtof(text);
  int64_t whole = 0;
  if (std::isnan(value)) {
    whole = 0;
  } else if (value >= 9223372036854775808.0) {
    whole = INT64_MAX;
  } else if (value < -9223372036854775808.0) {
    whole = INT64_MIN;
  } else {
    whole = static_cast<int64_t>(value);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

// A record as plain values.
struct Record {
  int32_t user = 0, lon = 0, lat = 0;
  std::string name, driver, km;
  uint32_t colour = 0;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{" << r.user << " " << r.lon << " " << r.lat << " '" << r.name << "' '" << r.driver << "' '" << r.km
            << "' " << r.colour << "}";
}

struct Lists {
  GpsFileStatus status = GpsFileStatus::NoFile;
  std::string notice;
  std::vector<Record> points, locations, days;
  std::vector<std::string> drivers;
  bool operator==(const Lists&) const = default;
};

Record RefRecord(const CXMLObject& node, uint32_t colour) {
  Record r;
  r.colour = colour;
  std::vector<std::pair<std::string, std::string>> pairs;
  node.GetAttributes(&pairs);
  for (const auto& [name, value] : pairs) {
    if (name == "lat") r.lat = RefDegrees(value);
    if (name == "lon") r.lon = RefDegrees(value);
    if (name == "user") r.user = RefUser(value);
  }
  for (const auto& child : node.Children) {
    if (child->Name == "name") r.name = child->Text;
    if (child->Name == "driver") r.driver = child->Text;
    if (child->Name == "color") r.colour = RefColour(child->Text);
    if (child->Name == "km") r.km = child->Text;
  }
  return r;
}

// The reference read of a file into empty lists.
Lists ReferenceRead(const std::string& path) {
  Lists out;
  CXMLParse document;
  document.Load(path);
  if (std::filesystem::file_size(path) == 0) {
    out.status = GpsFileStatus::Empty;
  } else if (document.Root.Children.size() < 2) {
    out.status = GpsFileStatus::Unusable;
  } else if (document.Root.Children[1]->Closed == 0) {
    out.status = GpsFileStatus::Incomplete;
  } else {
    out.status = GpsFileStatus::Loaded;
    out.drivers.emplace_back("alle Fahrer");
    const CXMLObject& element = *document.Root.Children[1];
    for (const auto& child : element.Children) {
      if (child->Name != "wpt") continue;
      out.points.push_back(RefRecord(*child, 0xFF30F030));
      bool known = false;
      for (const auto& d : out.drivers) known = known || d == out.points.back().driver;
      if (!known) out.drivers.push_back(out.points.back().driver);
    }
    for (const auto& child : element.Children) {
      if (child->Name == "upt") out.locations.push_back(RefRecord(*child, 0));
    }
  }
  out.notice = GpsFileNotice(out.status, path);
  Record all;
  all.name = "alle Tage";
  all.lat = static_cast<int32_t>(out.points.size()) - 1;
  all.colour = 0xFF30F030;
  out.days.push_back(all);
  for (size_t i = 0; i < out.points.size(); ++i) {
    const std::string key = out.points[i].name.substr(0, 10);
    if (key != out.days.back().name) {
      Record day;
      day.name = key;
      day.lon = day.lat = static_cast<int32_t>(i);
      day.colour = 0xFF30F030;
      out.days.push_back(day);
    } else {
      out.days.back().lat = static_cast<int32_t>(i);
    }
  }
  return out;
}

Record Plain(const COSMGPS& p) { return {p.User, p.Lon, p.Lat, p.Name.str(), p.Driver.str(), p.Km.str(), p.Color}; }

// What a read of `path` left in `data`.
Lists ListsOf(GpsFileStatus status, const std::string& path, const CGpsEngineData& data) {
  Lists out;
  out.status = status;
  out.notice = GpsFileNotice(status, path);
  for (const auto& p : data.GpsPoints) out.points.push_back(Plain(*p));
  for (const auto& p : data.Locations) out.locations.push_back(Plain(*p));
  for (const auto& p : data.Days) out.days.push_back(Plain(*p));
  for (const auto& d : data.Drivers) out.drivers.push_back(*d);
  return out;
}

// The file read by ReadGpsFile into the layer of `engine`.
Lists ReaderRead(const std::string& path, CVUVErir& engine) {
  engine.GpsFile = path;
  const GpsFileStatus status = ReadGpsFile(engine);
  return ListsOf(status, path, GpsDataOf(engine));
}

// The file read by ReadGpsFile into a new layer.
Lists ReaderRead(const std::string& path) {
  CVUVErir engine;
  return ReaderRead(path, engine);
}

// The file, or its bytes in memory, read in `parts` stretches at once.
Lists SplitRead(const std::string& path, int parts, bool inMemory) {
  CVUVErir engine;
  CGpsEngineData& data = GpsDataOf(engine);
  const std::string bytes = ReadFileBytes(path);
  GpsFileStatus status = GpsFileStatus::Empty;
  if (!bytes.empty()) status = inMemory ? ReadGpsBytes(bytes, parts, data) : ReadGpsFileInParts(path, parts, data);
  // A file taken comes with the day list its read made.
  if (status != GpsFileStatus::Loaded) RebuildDayList(data);
  return ListsOf(status, path, data);
}

void ExpectSameLists(const Lists& actual, const Lists& expected, const std::string& what) {
  EXPECT_EQ(actual.status, expected.status) << what;
  EXPECT_EQ(actual.notice, expected.notice) << what;
  EXPECT_EQ(actual.drivers, expected.drivers) << what;
  EXPECT_EQ(actual.days, expected.days) << what;
  ASSERT_EQ(actual.points.size(), expected.points.size()) << what;
  for (size_t i = 0; i < actual.points.size(); ++i)
    ASSERT_EQ(actual.points[i], expected.points[i]) << what << " point " << i;
  EXPECT_EQ(actual.locations, expected.locations) << what;
}

// The file read as ReadGpsFile reads it and in 2, 3 and 5 stretches at once,
// from the file and from memory, each against the reference. With `onlySplit`
// of 0 to 5 just that one of the six split reads: many small documents take
// turns through them, so the whole set stays quick under the sanitizers.
void ExpectSameRead(const std::string& path, const std::string& what, int onlySplit = -1) {
  const Lists expected = ReferenceRead(path);
  ExpectSameLists(ReaderRead(path), expected, what);
  int split = 0;
  for (const int parts : {2, 3, 5}) {
    for (const bool inMemory : {false, true}) {
      if (onlySplit < 0 || onlySplit == split) {
        ExpectSameLists(SplitRead(path, parts, inMemory), expected,
                        what + ", " + std::to_string(parts) + " parts" + (inMemory ? " in memory" : ""));
      }
      ++split;
    }
  }
}

// A copy with a line break before every '<', so that lines start with
// children of the document element, with their children and with end tags:
// stretches read at once start at every kind of place.
std::string OneTagPerLine(const std::string& doc) {
  std::string out;
  for (const char c : doc) {
    if (c == '<') out += '\n';
    out += c;
  }
  return out;
}

// A GPS document of `points` track points and a few locations, in a layout
// the seed picks: pretty-printed or one line, attributes in any order,
// repeated and unknown attributes and children, empty elements, comments,
// numbers in every spelling the files have and some they should not.
std::string GeneratedDocument(std::mt19937& random, int points) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* numbers[] = {"50.9271",
                           "11,5892",
                           "-0.00000009",
                           "7",
                           "-13570000",
                           "4278190335",
                           "1e3",
                           " 12.5",
                           "0x10",
                           "",
                           "abc",
                           "1,5,5",
                           ".5",
                           "-.25",
                           "+3.75",
                           "123456789012345678",
                           "47.123456789012345",
                           "0.1",
                           "1.",
                           "-0"};
  const char* texts[] = {"01.02.2024 08:00:00",
                         "02.02.2024 10:00:00",
                         "01.02.2024",
                         "Fahrer 1",
                         "Fahrer 1 ",
                         "J\xFCrgen M\xFCller",
                         "Fahrerin Anna",
                         "Fahrerin Anja",
                         " x ",
                         "a&amp;b",
                         "",
                         "100000",
                         "\n  padded\n",
                         "alle Tage"};
  std::string doc;
  if (pick(8) != 0) doc += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
  if (pick(6) == 0) doc += "<!-- written by a test -->\n";
  doc += pick(2) == 0 ? "<olc version=\"1.1\">\n" : "<gps>";
  const bool pretty = pick(2) == 0;
  const std::string indent = pretty ? "\n    " : "";
  for (int i = 0; i < points; ++i) {
    const bool location = pick(12) == 0;
    const char* tag = location ? "upt" : (pick(40) == 0 ? "trk" : "wpt");
    doc += pretty ? "  <" : "<";
    doc += tag;
    const int attributes = pick(5);
    for (int a = 0; a < attributes; ++a) {
      const char* names[] = {"lat", "lon", "user", "ele"};
      doc += pick(10) == 0 ? "  " : " ";
      doc += names[pick(4)];
      doc += pick(10) == 0 ? " = \"" : "=\"";
      doc += numbers[pick(sizeof numbers / sizeof numbers[0])];
      doc += "\"";
    }
    if (pick(15) == 0) {
      doc += pick(2) == 0 ? "/>" : " />";
      doc += pretty ? "\n" : "";
      continue;
    }
    doc += ">";
    const int children = pick(7);
    for (int c = 0; c < children; ++c) {
      const char* names[] = {"name", "driver", "color", "km", "desc"};
      const std::string name = names[pick(5)];
      doc.append(indent).append("<").append(name);
      if (pick(20) == 0) doc += " lang=\"de\"";
      if (pick(25) == 0) {
        doc += "/>";
        continue;
      }
      doc += ">";
      doc += name == "color" ? numbers[pick(sizeof numbers / sizeof numbers[0])]
                             : texts[pick(sizeof texts / sizeof texts[0])];
      if (pick(30) == 0) doc += "<b>inner</b>";
      doc.append("</").append(name).append(">");
    }
    doc += pretty ? "\n  </" : "</";
    doc += tag;
    doc += ">";
    if (pretty) doc += "\n";
  }
  doc += pretty ? "</olc>\n" : "</gps>";
  return doc;
}

// A copy with a few bytes inserted, replaced or removed, or cut short.
std::string Damaged(std::mt19937& random, std::string doc) {
  const char bytes[] = {'<', '>', '/', '?', '!', '-', ' ', '\0', '\t', '\n', '"', '=', ',', '.', 'e', '1', '\v'};
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !doc.empty(); ++e) {
    const size_t at = random() % doc.size();
    const char b = bytes[random() % sizeof bytes];
    switch (random() % 4) {
      case 0: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), b); break;
      case 1: doc[at] = b; break;
      case 2: doc.erase(at, 1 + random() % 3); break;
      default: doc.resize(at); break;
    }
  }
  return doc;
}

TEST(GpsReadEquivalence, FuzzSeedsReadAsTheReferenceReadsThem) {
  const std::filesystem::path corpus = std::filesystem::path(QUORVANE_SOURCE_DIR) / "fuzz" / "corpus";
  int files = 0;
  for (const char* folder : {"gps_load_fuzz", "xml_parse_fuzz", "olc_read_fuzz"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / folder, ec)) {
      if (!entry.is_regular_file()) continue;
      ExpectSameRead(entry.path().string(), entry.path().string());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(GpsReadEquivalence, GeneratedAndDamagedDocumentsReadAsTheReferenceReadsThem) {
  TempFolder dir;
  const std::string path = dir / "gps.xml";
  std::mt19937 random(20240314);
  int turn = 0;  // which split read the next document takes
  auto next = [&turn] { return turn++ % 6; };
  for (int run = 0; run < 600; ++run) {
    const std::string doc = GeneratedDocument(random, 1 + static_cast<int>(random() % 12));
    WriteFileBytes(path, doc);
    ExpectSameRead(path, "generated " + std::to_string(run), next());
    for (int d = 0; d < 4; ++d) {
      WriteFileBytes(path, Damaged(random, doc));
      ExpectSameRead(path, "damaged " + std::to_string(run) + "/" + std::to_string(d), next());
    }
    const std::string lines = OneTagPerLine(doc);
    WriteFileBytes(path, lines);
    ExpectSameRead(path, "one tag per line " + std::to_string(run), next());
    WriteFileBytes(path, Damaged(random, lines));
    ExpectSameRead(path, "one tag per line, damaged " + std::to_string(run), next());
    if (HasFailure()) return;
  }
}

// Large enough that elements straddle the reader's buffer ends, with texts
// longer than the look-ahead.
TEST(GpsReadEquivalence, LargeDocumentsReadAsTheReferenceReadsThem) {
  TempFolder dir;
  const std::string path = dir / "gps.xml";
  std::mt19937 random(7);
  std::string doc = GeneratedDocument(random, 6000);
  const size_t at = doc.find("<name>", doc.size() / 2);
  ASSERT_NE(at, std::string::npos);
  doc.insert(at + 6, std::string(40000, 'x'));
  WriteFileBytes(path, doc);
  ExpectSameRead(path, "large");
  WriteFileBytes(path, doc.substr(0, doc.size() - 9));
  ExpectSameRead(path, "large, cut short");
  const std::string lines = OneTagPerLine(doc);
  WriteFileBytes(path, lines);
  ExpectSameRead(path, "large, one tag per line");
  WriteFileBytes(path, lines.substr(0, lines.size() / 2));
  ExpectSameRead(path, "large, one tag per line, cut short");
}

// Files of a million positions are one child per line; a file of that
// shape, large enough that ReadGpsFile reads it in stretches at once, with
// children the reader cannot take as views and a comment at places where
// a stretch may start.
TEST(GpsReadEquivalence, LargeFilesOfOneChildPerLineReadAsTheReferenceReadsThem) {
  TempFolder dir;
  const std::string path = dir / "gps.xml";
  std::string doc = "<?xml version=\"1.0\"?>\n<olc>\n";
  for (int i = 0; doc.size() < (size_t{3} << 20); ++i) {
    const std::string n = std::to_string(i);
    if (i % 997 == 0) {
      doc.append("<upt lat=\"50.").append(n).append("\" lon=\"11,6\"><name>Lager ").append(n).append("</name></upt>\n");
    } else if (i % 4001 == 0) {
      doc += "<!-- <wpt lat=\"1\"></wpt>\n<wpt lat=\"2\"></wpt> -->\n";
    } else if (i % 5003 == 0) {
      doc += "<wpt lat=\"3\"><name>x<b>y</b></name></wpt>\n";
    } else {
      doc.append("<wpt lat=\"47.").append(n).append("\" lon=\"6,").append(n).append("\" user=\"");
      doc.append(std::to_string(i % 3)).append("\"><name>").append(std::to_string(10 + i / 20000));
      doc.append(".03.2024 12:00:").append(std::to_string(10 + i % 50)).append("</name><driver>Fahrer ");
      doc.append(std::to_string(i % 7 == 0 ? i % 40 : i % 5)).append("</driver><color>-13570000</color><km>");
      doc.append(n).append("</km></wpt>\n");
    }
  }
  doc += "</olc>\n";
  WriteFileBytes(path, doc);
  ExpectSameRead(path, "one child per line");
  WriteFileBytes(path, doc.substr(0, doc.size() * 2 / 3));
  ExpectSameRead(path, "one child per line, cut short");
}

// A hand-off reads a file into a layer that holds a long list already: the
// lists it leaves are those a read into a new layer gives, whatever the
// layer held before, and the long list it replaces is freed on two threads.
TEST(GpsReadEquivalence, AHandOffLeavesWhatAReadIntoANewLayerGives) {
  TempFolder dir;
  const std::string big = dir / "big.xml", small = dir / "small.xml";
  std::string doc = "<?xml version=\"1.0\"?>\n<olc>\n";
  for (int i = 0; i < 120000; ++i) {
    doc.append("<wpt lat=\"47.").append(std::to_string(i)).append("\" lon=\"6,5\"><name>");
    doc.append(std::to_string(10 + i / 40000)).append(".03.2024 08:").append(std::to_string(10 + i % 50));
    doc.append(":00</name><driver>Fahrer ").append(std::to_string(i % 3)).append("</driver></wpt>\n");
  }
  WriteFileBytes(big, doc + "</olc>\n");
  WriteFileBytes(small,
                 "<?xml version=\"1.0\"?>\n<olc><wpt lat=\"1\"><name>01.01.2025 10:00:00</name>"
                 "<driver>Fahrer 1</driver></wpt></olc>\n");
  const Lists bigRead = ReaderRead(big), smallRead = ReaderRead(small);
  ASSERT_EQ(bigRead.points.size(), 120000u);

  CVUVErir engine;
  const auto handOff = [&engine](const std::string& path) { return ReaderRead(path, engine); };
  ExpectSameLists(handOff(big), bigRead, "first read");
  ExpectSameLists(handOff(big), bigRead, "the same file again");
  ExpectSameLists(handOff(small), smallRead, "a small file after the big one");
  ExpectSameLists(handOff(big), bigRead, "the big one after the small one");
}

TEST(GpsReadEquivalence, NumbersConvertToTheSameBitsAsTheCLibrary) {
  // Texts of 8 to 16 bytes are read in two words: the edges of that reading.
  const std::string edges[] = {"12345678",
                               "123456789012345",
                               "1234567890123456",
                               "-1234567.12345678",
                               "12345678.1234567",
                               "1234567.",
                               ".12345678",
                               "1.234567",
                               "1,234567",
                               "123,4567890",
                               "1.2.3456",
                               "12.34.5678",
                               "1234567.123456789",
                               "0000000.00000000",
                               "-0.000000",
                               "99999999999999.9",
                               std::string("1234\0005678", 9),
                               "12:45678",
                               "1234567/",
                               std::string(1, '\xB9') + "2345678"};
  for (const std::string& text : edges) {
    EXPECT_EQ(ParseGpsDegrees(text), RefDegrees(text)) << text;
    EXPECT_EQ(ParseGpsColour(text), RefColour(text)) << text;
  }
  std::mt19937_64 random(99);
  auto digits = [&random](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  for (int i = 0; i < 1000000; ++i) {
    std::string text;
    switch (random() % 4) {
      case 0: text = "-"; break;
      case 1: text = "+"; break;
      default: break;
    }
    // Mostly short whole parts as in coordinates, some as long as colours.
    text += digits(static_cast<int>(random() % (random() % 4 == 0 ? 17 : 5)));
    if (random() % 8 != 0) text += random() % 2 == 0 ? "." : ",";
    text += digits(static_cast<int>(random() % 17));
    if (random() % 50 == 0) text += "e-3";
    if (random() % 20 == 0) {
      // A byte next to the digits' range, or far from it, anywhere.
      const char strays[] = {'/', ':', ' ', '\0', '\xB9', '\xFF'};
      text.insert(random() % (text.size() + 1), 1, strays[random() % sizeof strays]);
    }
    ASSERT_EQ(ParseGpsDegrees(text), RefDegrees(text)) << text;
    ASSERT_EQ(ParseGpsColour(text), RefColour(text)) << text;
    ASSERT_EQ(ParseGpsUser(text), RefUser(text)) << text;
  }
}

}  // namespace

// Track points that look like the exports' one-line layout but differ in
// one place each, between points of that layout, so every way of reading
// meets them: each must read as the reference reads it.
TEST(GpsReadEquivalence, NearMissesOfTheExportLayoutReadAsTheReferenceReadsThem) {
  const std::string plain =
      "<wpt lat=\"47.5\" lon=\"8,25\" user=\"1\"><name>01.03.2024 08:00:00</name><driver>Fahrer 2</driver>"
      "<color>-13570000</color><km>123456</km></wpt>\n";
  const std::vector<std::string> nearMisses = {
      "<wpt lat=\"1\" lon=\"2\"><name>a</nam></wpt>",
      "<wpt lat=\"1\"><name>a</name ></wpt>",
      "<wpt lat=\"1\"><km>5</km></wpt >",
      "<wpt lat=\"1\"><km>5</km></wptx>",
      "<wpt lat=\"1\"\tlon=\"2\"><km>5</km></wpt>",
      "<wpt lat=\"1\"  lon=\"2\"><km>5</km></wpt>",
      "<wpt lat=\"1\" lon=\"2\" ><km>5</km></wpt>",
      "<wpt lat=\"1>2\" lon=\"3\"><km>5</km></wpt>",
      "<wpt lat=\"\" lon=\"3\"><km>5</km></wpt>",
      "<wpt lat = \"1\"><km>5</km></wpt>",
      "<wpt a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" lat=\"9\"><km>5</km></wpt>",
      "<wpt lat=\"1\" lon=\"2\" lat=\"3\"><km>5</km><km>6</km></wpt>",
      "<wpt lat=\"1\"><name x=\"1\">a</name></wpt>",
      "<wpt lat=\"1\"><name/><km>5</km></wpt>",
      "<wpt lat=\"1\"><name><b>x</b></name></wpt>",
      "<wpt lat=\"1\"><name>a>b</name></wpt>",
      std::string("<wpt lat=\"1\"><name>a\0b</name></wpt>", 35),
      "<wpt lat=\"1\"><km2>5</km2><desc>x</desc><km>7</km></wpt>",
      "<wpt lat=\"1\"><name>a</name>x<km>1</km></wpt>",
      "<wpt lat=\"1\">\n  <name>a</name>\n  <color>255</color>\n</wpt>",
      "<wpt lat=\"1\"><color>1e3</color><driver></driver></wpt>",
      "<wpt lat=\"1\"/>",
      "<wpt><km>5</km></wpt>",
      "<upt lat=\"1\" lon=\"2\"><name>Lager</name></upt>",
  };
  std::string doc = "<?xml version=\"1.0\"?>\n<olc>\n";
  while (doc.size() < (size_t{3} << 20)) {
    for (const std::string& miss : nearMisses) {
      doc += miss + "\n";
      for (int i = 0; i < 37; ++i) doc += plain;
    }
  }
  doc += "</olc>\n";
  TempFolder dir;
  const std::string path = dir / "gps.xml";
  WriteFileBytes(path, doc);
  ExpectSameRead(path, "near misses");
}
