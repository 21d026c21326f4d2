// Damaged GPS files on the way from file to picture: the sample's GPS file
// cut short at many places, with bytes flipped and with runs of 0xFF, drawn
// by the headless renderer over the sample map. The renderer must end
// normally every time: with a picture, or with a message and exit code 2.
// A file cut anywhere before the end of its document element is refused as
// incomplete, as the window refuses it.
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const QString kRender = QStringLiteral(QUORVANE_TEST_BIN_DIR "/quorvane-render");
const QString kMapset = QStringLiteral(QUORVANE_TEST_BIN_DIR "/quorvane-mapset");

class GpsDamage : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    const ProgramOutcome made = RunProgram(
        kMapset, {"sample", "--out", QString::fromStdString(folder_->Path()), "--scale", "0.01"});
    ASSERT_TRUE(made.Normal && made.Code == 0) << made.Errors;
    gps_ = new std::string(ReadFileBytes(folder_->Path() + "/musterland-fahrten.xml"));
    ASSERT_GT(gps_->size(), 1000u);
  }
  static void TearDownTestSuite() {
    delete gps_;
    delete folder_;
  }

  // Draws the map with the damaged GPS file; checks that the tool ended
  // normally and returns its outcome.
  ProgramOutcome Draw(const std::string& bytes, const std::string& what) {
    const std::string file = folder_->Path() + "/damaged.xml";
    const std::string out = folder_->Path() + "/damaged.png";
    WriteFileBytes(file, bytes);
    std::remove(out.c_str());
    const ProgramOutcome o = RunProgram(
        kRender, {"--map-folder", QString::fromStdString(folder_->Path()), "--size", "320x160", "--out",
                  QString::fromStdString(out), "--gps", QString::fromStdString(file)});
    EXPECT_TRUE(o.Normal) << what << ": " << o.Errors;
    EXPECT_TRUE(o.Code == 0 || o.Code == 2) << what << ": exit " << o.Code << "\n" << o.Errors;
    if (o.Code == 0) {
      EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(320, 160)) << what;
    } else {
      EXPECT_NE(o.Errors.find("quorvane-render: "), std::string::npos) << what << ": " << o.Errors;
    }
    return o;
  }

  static TempFolder* folder_;
  static std::string* gps_;
};

TempFolder* GpsDamage::folder_ = nullptr;
std::string* GpsDamage::gps_ = nullptr;

TEST_F(GpsDamage, TruncatedFilesAreRefusedAsIncomplete) {
  const std::string& gps = *gps_;
  const size_t closed = gps.rfind("</gps>");
  ASSERT_NE(closed, std::string::npos);
  const std::vector<size_t> cuts = {0, 1, 7, 15, 31, 99, gps.size() / 2, closed + 3, gps.size() - 1};
  for (size_t cut : cuts) {
    const std::string what = "cut at " + std::to_string(cut);
    const ProgramOutcome o = Draw(gps.substr(0, cut), what);
    if (cut >= closed + 6) {
      EXPECT_EQ(o.Code, 0) << what << ": the document element is whole\n" << o.Errors;
    } else {
      EXPECT_EQ(o.Code, 2) << what;
      const char* expected = cut == 0 ? "GPS-Datei leer" : cut < 40 ? "GPS-Datei" : "GPS-Datei unvollst\xC3\xA4ndig";
      EXPECT_NE(o.Errors.find(expected), std::string::npos) << what << ": " << o.Errors;
    }
  }
}

TEST_F(GpsDamage, FlippedBytesAndRunsOfFFNeverCrashTheRenderer) {
  std::mt19937 random(18);
  for (int flips : {1, 4, 16, 64, 256}) {
    std::string bytes = *gps_;
    for (int k = 0; k < flips; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
    Draw(bytes, std::to_string(flips) + " flipped bytes");
  }
  for (size_t run : {size_t{16}, size_t{1024}}) {
    for (size_t at : {gps_->size() / 3, gps_->size() * 2 / 3}) {
      std::string bytes = *gps_;
      bytes.replace(at, run, run, '\xFF');
      Draw(bytes, std::to_string(run) + " bytes of 0xFF at " + std::to_string(at));
    }
  }
}

}  // namespace
