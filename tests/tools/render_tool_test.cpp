// The headless renderer as a user runs it: a real process on a map set
// written by the test, and the PNG it leaves read back.
#include "tests/support/map_writer.h"
#include "tests/support/temp_folder.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kTool = QStringLiteral(QUORVANE_TEST_BIN_DIR "/quorvane-render");

int RunTool(const QStringList& args, QString* errors = nullptr) {
  QProcess p;
  p.start(kTool, args);
  if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return -1;
  if (errors != nullptr) *errors = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(RenderTool, WritesThePictureOfAMapSetAndView) {
  TempFolder dir;
  const std::string base = dir.Path() + "/MELVOMapData.";
  // A motorway along the equator across the middle of the view.
  WriteTestLayer(base, 1, {{1, {{0, -800000}, {0, 800000}}, ""}});
  WriteTestBounds(base, -400000, -800000, 400000, 800000);
  const QString out = QString::fromStdString(dir / "karte.png");

  ASSERT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "240x100", "--out", out, "--view",
                 "-500000,-1000000,1000000,500000"}),
            0);
  QImage picture(out);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(240, 100));
  EXPECT_EQ(picture.pixel(5, 50), 0xFF6A6AF6u);    // margin
  EXPECT_EQ(picture.pixel(120, 10), 0xFFAAD3DFu);  // background
  bool road = false;
  for (int y = 47; y <= 53; ++y) road = road || picture.pixel(120, y) == 0xFFE98F9Fu;
  EXPECT_TRUE(road);

  // Without --view the view is fitted to the bounds: the road still crosses the middle.
  ASSERT_EQ(RunTool({"--map-folder", QString::fromStdString(dir.Path()), "--size", "240x100", "--out", out}), 0);
  picture.load(out);
  road = false;
  for (int y = 47; y <= 53; ++y) road = road || picture.pixel(120, y) == 0xFFE98F9Fu;
  EXPECT_TRUE(road);
}

TEST(RenderTool, RefusesBadArgumentsWithAMessage) {
  TempFolder dir;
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
  for (const QStringList& args : cases) {
    QString errors;
    EXPECT_NE(RunTool(args, &errors), 0) << args.join(' ').toStdString();
    EXPECT_TRUE(errors.contains("quorvane-render: ")) << args.join(' ').toStdString();
  }
}
