// The headless renderer as a user runs it: a real process on a map set
// written by the test, and the PNG it leaves read back.
#include "tests/support/files.h"
#include "tests/support/map_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QString kTool = QStringLiteral(QUORVANE_TEST_BIN_DIR "/quorvane-render");
constexpr QRgb kMotorway = 0xFFE98F9F;

int RunTool(const QStringList& args, QString* errors = nullptr) {
  const ProgramOutcome o = RunProgram(kTool, args, 60000);
  if (errors != nullptr) *errors = QString::fromStdString(o.Errors);
  return o.Normal ? o.Code : -1;
}

// A map set in dir of one motorway along the equator from 0.08° W to 0.08° E,
// with the bounds file when asked for.
void WriteMotorwaySet(const TempFolder& dir, bool withBounds) {
  const std::string base = dir.Path() + "/MELVOMapData.";
  WriteTestLayer(base, 1, {{1, {{0, -800000}, {0, 800000}}, ""}});
  if (withBounds) WriteTestBounds(base, -400000, -800000, 400000, 800000);
}

// The motorway drawn across the middle column of a 240 x 100 picture.
bool RoadAtTheMiddle(const QImage& picture) {
  bool road = false;
  for (int y = 47; y <= 53; ++y) road = road || picture.pixel(120, y) == kMotorway;
  return road;
}

// The tool refuses each argument list with a message of its own.
void ExpectRefused(const QStringList& args) {
  QString errors;
  EXPECT_NE(RunTool(args, &errors), 0) << args.join(' ').toStdString();
  EXPECT_TRUE(errors.contains("quorvane-render: ")) << args.join(' ').toStdString();
}

}  // namespace

TEST(RenderTool, WritesThePictureOfAMapSetAndView) {
  TempFolder dir;
  // A motorway along the equator across the middle of the view.
  WriteMotorwaySet(dir, true);
  const QString out = QString::fromStdString(dir / "karte.png");

  ASSERT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "240x100", "--out", out, "--view",
                     "-500000,-1000000,1000000,500000"}),
            0);
  QImage picture(out);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(240, 100));
  EXPECT_EQ(picture.pixel(5, 50), 0xFF6A6AF6u);    // margin
  EXPECT_EQ(picture.pixel(120, 10), 0xFFAAD3DFu);  // background
  EXPECT_TRUE(RoadAtTheMiddle(picture));

  // Without --view the view is fitted to the bounds: the road still crosses the middle.
  ASSERT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "240x100", "--out", out}), 0);
  picture.load(out);
  EXPECT_TRUE(RoadAtTheMiddle(picture));
}

TEST(RenderTool, RefusesBadArgumentsWithAMessage) {
  TempFolder dir;
  WriteMotorwaySet(dir, false);
  const QString folder = QString::fromStdString(dir.Path());
  const QString out = QString::fromStdString(dir / "x.png");
  const QStringList cases[] = {
      {},
      {"--map-folder", folder, "--size", "0x10", "--out", out},
      {"--map-folder", folder, "--size", "10x10"},
      {"--map-folder", folder, "--size", "10x10", "--out", out, "--view", "1,2,3"},
      {"--map-folder", folder, "--size", "10x10", "--out", out, "--view", "5,0,10,1"},
      {"--map-folder", folder + "/fehlt", "--size", "10x10", "--out", out},
      {"--map-folder", folder, "--size", "10x10", "--out", out, "--frobnicate", "1"},
      {"--map-folder", folder, "--size", "10x10", "--out", folder + "/fehlt/x.png"},
  };
  for (const QStringList& args : cases) ExpectRefused(args);
}

// A folder without a map set would give a picture of empty sea and exit 0:
// the user learns nothing. It is refused like a missing folder.
TEST(RenderTool, RefusesAFolderWithoutAMapSet) {
  TempFolder dir;
  WriteFileBytes(dir / "hosts", "127.0.0.1 localhost\n");
  WriteFileBytes(dir / "MELVOMapData.HLP", "");  // the marker alone is no map set
  const QString out = QString::fromStdString(dir / "karte.png");
  QString errors;
  EXPECT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "100x50", "--out", out}, &errors),
            2);
  EXPECT_TRUE(errors.contains("holds no map set")) << errors.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // One layer is enough to draw.
  WriteMotorwaySet(dir, false);
  EXPECT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "100x50", "--out", out}), 0);
  EXPECT_TRUE(QFile::exists(out));
}

namespace {

// Two drivers' tours on one day and one more point on the next day.
std::string ToolGpsFile() {
  auto wpt = [](const char* lat, const char* lon, const char* name, const char* driver, const char* colour) {
    return std::string("<wpt lat=\"") + lat + "\" lon=\"" + lon + "\"><name>" + name + "</name><driver>" + driver +
           "</driver><color>" + colour + "</color><km>100</km></wpt>\n";
  };
  return "<?xml version=\"1.0\"?>\n<gpx>\n" + wpt("0.01", "-0.05", "01.02.2024 08:00:00", "Anna", "4280328224") +
         wpt("0.01", "0.0", "01.02.2024 09:00:00", "Anna", "4280328224") +
         wpt("-0.01", "0.05", "01.02.2024 10:00:00", "Bernd", "4288684064") +
         wpt("-0.01", "0.06", "02.02.2024 10:00:00", "Bernd", "4288684064") + "</gpx>\n";
}

int CountColour(const QImage& picture, QRgb colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

}  // namespace

TEST(RenderTool, DrawsTheGpsPositionsWithTheWindowsChoices) {
  TempFolder dir;
  WriteMotorwaySet(dir, true);
  WriteFileBytes(dir / "touren.xml", ToolGpsFile());
  const QString folder = QString::fromStdString(dir.Path());
  const QString gps = QString::fromStdString(dir / "touren.xml");
  const QString out = QString::fromStdString(dir / "karte.png");
  // Large enough that the legend in the corner covers no point of the fitted view.
  const QStringList common = {"--map-folder", folder, "--size", "1200x600", "--out", out, "--gps", gps};
  constexpr QRgb kAnna = 0xFF20A020, kBernd = 0xFFA02020, kGrey = 0xFFC0C0C0;

  // A view of 0.2° × 0.1° centred on 0/0: 5,000 world units a pixel, so
  // Anna's second point sits at (200, 100 - 0.01° = 80).
  ASSERT_EQ(RunTool({"--map-folder", folder, "--size", "400x200", "--out", out, "--gps", gps, "--view",
                     "-500000,-1000000,1000000,500000"}),
            0);
  QImage picture(out);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.pixel(200, 80), kAnna);
  EXPECT_EQ(picture.pixel(205, 80), 0xFF101010u) << "inner dark ring";
  EXPECT_GT(CountColour(picture, 0xFFFFFF88), 1000) << "legend box";

  // Fitted to the positions without --view; all three switches off the points.
  ASSERT_EQ(RunTool(common), 0);
  picture.load(out);
  EXPECT_GT(CountColour(picture, kAnna), 20);
  EXPECT_GT(CountColour(picture, kBernd), 20);
  ASSERT_EQ(RunTool(common + QStringList{"--no-points"}), 0);
  picture.load(out);
  EXPECT_EQ(CountColour(picture, kAnna), 0);
  EXPECT_EQ(CountColour(picture, 0xFFFFFF88), 0);

  // Driver 1 is Anna: Bernd greyed. Day 2 is 02.02.2024, Bernd's last point only.
  ASSERT_EQ(RunTool(common + QStringList{"--driver", "1"}), 0);
  picture.load(out);
  EXPECT_GT(CountColour(picture, kAnna), 20);
  EXPECT_EQ(CountColour(picture, kBernd), 14 * 14) << "only his legend square keeps the colour";
  EXPECT_GT(CountColour(picture, kGrey), 20);
  ASSERT_EQ(RunTool(common + QStringList{"--day", "2", "--no-lines", "--no-numbers"}), 0);
  picture.load(out);
  EXPECT_EQ(CountColour(picture, kAnna), 0);
  EXPECT_GT(CountColour(picture, kBernd), 20);

  // A GPS file that cannot be used, and choices past the lists.
  WriteFileBytes(dir / "leer.xml", "<?xml version=\"1.0\"?>\n<gpx></gpx>\n");
  const QStringList bad[] = {
      {"--map-folder", folder, "--size", "400x200", "--out", out, "--gps", folder + "/fehlt.xml"},
      {"--map-folder", folder, "--size", "400x200", "--out", out, "--gps", folder + "/leer.xml"},
      common + QStringList{"--day", "3"},
      common + QStringList{"--driver", "3"},
      common + QStringList{"--span", "4"},
      {"--map-folder", folder, "--size", "400x200", "--out", out, "--no-lines"},
  };
  for (const QStringList& args : bad) ExpectRefused(args);
}
