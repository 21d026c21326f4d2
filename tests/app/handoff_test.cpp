// Single instance and GPS hand-off with real processes: the window under test
// runs in this process as the instance of the built program file, and the
// program itself is started as the second instance.
#include "app/quorvane_dlg.h"
#include "app/single_instance.h"
#include "gps/gps_load.h"
#include "platform/instance_channel.h"
#include "platform/system_info.h"
#include "render/layer_loaders.h"
#include "tests/app/window_keys.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/user_folders.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string BuiltProgram() { return QUORVANE_TEST_BIN_DIR "/quorvane"; }

// Holds the loader inside the GPS layer's read until the test opens the gate:
// 0 closed, 1 the loader waits there, 2 open.
std::atomic<int> gLoaderGate{0};

int GatedGpsLoader(CVUVErir& engine) {
  gLoaderGate.store(1);
  gLoaderGate.notify_all();
  for (int state = gLoaderGate.load(); state != 2; state = gLoaderGate.load()) gLoaderGate.wait(state);
  return LoadGpsFile(engine);
}

// Two days, two drivers, newest first.
const char kTwoDays[] =
    "<?xml version=\"1.0\"?>\n<gpx>\n"
    "<wpt lat=\"50,2\" lon=\"10.2\" user=\"0\"><name>03.02.2024 12:00:00</name>"
    "<driver>Fahrer B</driver><color>-13570000</color><km>1200</km></wpt>\n"
    "<wpt lat=\"50.1\" lon=\"10.1\" user=\"0\"><name>02.02.2024 10:00:00</name>"
    "<driver>Fahrer A</driver><color>-16776961</color><km>1100</km></wpt>\n"
    "<wpt lat=\"50.0\" lon=\"10.0\" user=\"0\"><name>02.02.2024 08:00:00</name>"
    "<driver>Fahrer A</driver><color>-16776961</color><km>1000</km></wpt>\n"
    "</gpx>\n";

class HandOffTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(BuiltProgram())) << BuiltProgram();

    gpsPath = dir / "GPS Daten/woche 12.xml";
    std::filesystem::create_directories(dir / "GPS Daten");
    std::ofstream(gpsPath) << "<?xml version=\"1.0\"?>\n<gpx></gpx>\n";
  }

  // Starts the program as a second instance and waits for its end.
  void StartSecond(const QStringList& args, const std::string& program = BuiltProgram(),
                   const std::string& workingFolder = {}) {
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.empty()) second.setWorkingDirectory(QString::fromStdString(workingFolder));
    second.start(QString::fromStdString(program), args);
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000))
        << "second instance did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }

  std::string BlockPath() const { return platform::PrivateRuntimeFolder() + "/" + kHandOffBlockName; }

  // What the window shows once kTwoDays went in: its lists with the first
  // entries selected, the route status and a view fitted to the positions,
  // around 50.1 N 10.1 E.
  static void ExpectTwoDaysShown(CQuorvaneDlg& dlg, const std::string& path) {
    EXPECT_EQ(dlg.Engine.GpsFile, path);
    ASSERT_EQ(dlg.DayCombo->count(), 3);
    EXPECT_EQ(dlg.DayCombo->itemText(0), QStringLiteral("alle Tage"));
    EXPECT_EQ(dlg.DayCombo->itemText(1), QStringLiteral("03.02.2024"));
    EXPECT_EQ(dlg.DayCombo->currentIndex(), 0);
    ASSERT_EQ(dlg.DriverCombo->count(), 3);
    EXPECT_EQ(dlg.DriverCombo->itemText(0), QStringLiteral("alle Fahrer"));
    EXPECT_TRUE(dlg.StatusText->text().startsWith(QStringLiteral("Strecke Original: ")))
        << dlg.StatusText->text().toStdString();
    const COSMRect64 view = dlg.Engine.ViewRect;
    EXPECT_LT(view.MinLat, 500000000);
    EXPECT_GT(view.MaxLat, 502000000);
    EXPECT_LT(view.MaxLat - view.MinLat, 100000000);
  }

  TempFolder dir;
  IsolatedUserFolders isolated{dir};
  std::string gpsPath;
};

}  // namespace

TEST_F(HandOffTest, SecondStartHandsItsPathToTheRunningWindowAndEnds) {
  CQuorvaneDlg dlg("");
  dlg.InstancePath = BuiltProgram();
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();

  StartSecond({QString::fromStdString(gpsPath)});
  // A hand-off during the loading goes in when the loading ends.
  ASSERT_TRUE(PumpUntil([&] { return dlg.InputEnabled(); }, 30000));
  EXPECT_EQ(dlg.Engine.GpsFile, gpsPath);
  EXPECT_FALSE(std::filesystem::exists(BlockPath())) << "the block must go with its sender";

  // A relative path is handed over against the sender's folder.
  StartSecond({QStringLiteral("woche 12.xml")}, BuiltProgram(), dir / "GPS Daten");
  EXPECT_EQ(dlg.Engine.GpsFile, gpsPath);

  // A path naming no file: the handler clears the path and loads nothing.
  StartSecond({QStringLiteral("fehlt.xml")});
  EXPECT_EQ(dlg.Engine.GpsFile, "");
}

TEST_F(HandOffTest, SwitchOrOverlongPathOnlyRaisesTheRunningWindow) {
  CQuorvaneDlg dlg("");
  dlg.InstancePath = BuiltProgram();
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  // The loader owns the engine until it is done.
  ASSERT_TRUE(PumpUntil([&] { return dlg.InputEnabled(); }, 30000));
  dlg.Engine.GpsFile = gpsPath;

  QWidget other;
  const QStringList cases[] = {{"/schalter"}, {QString(5000, QChar('x'))}};
  for (const QStringList& args : cases) {
    other.show();
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return other.isActiveWindow(); }, 10000));
    ASSERT_FALSE(dlg.isActiveWindow());

    StartSecond(args);
    EXPECT_TRUE(PumpUntil([&] { return dlg.isActiveWindow(); }, 10000)) << "running window was not raised";
    EXPECT_EQ(dlg.Engine.GpsFile, gpsPath);
    EXPECT_FALSE(std::filesystem::exists(BlockPath()));
  }
}

TEST_F(HandOffTest, CommandLinePathIsKeptOnlyWhenItExists) {
  struct Row {
    std::string cmdLine;
    std::string expected;
  };
  const Row rows[] = {
      {"", "vorher"},                    // no record: unchanged
      {"\"" + gpsPath + "\"", gpsPath},  // quoted path with blanks
      {gpsPath, gpsPath},                // the same, unquoted
      {dir / "fehlt.xml", ""},           // missing file
      {"/schalter", ""},                 // a switch
  };
  for (const Row& row : rows) {
    // Each start is a first instance: its own program name, so no lock is shared.
    CQuorvaneDlg dlg(row.cmdLine);
    dlg.InstancePath = dir / ("programm-" + std::to_string(&row - rows));
    dlg.Engine.GpsFile = "vorher";
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.Engine.GpsFile, row.expected) << row.cmdLine;
  }
}

TEST_F(HandOffTest, CopyInAnotherFolderRunsBesideTheFirst) {
  CQuorvaneDlg dlg("");
  dlg.InstancePath = BuiltProgram();
  ASSERT_TRUE(dlg.OnInitDialog());
  ASSERT_TRUE(PumpUntil([&] { return dlg.InputEnabled(); }, 30000));
  dlg.Engine.GpsFile = "vorher";

  const std::string copy = dir / "kopie/quorvane";
  std::filesystem::create_directories(dir / "kopie");
  std::filesystem::copy_file(BuiltProgram(), copy);

  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(QString::fromStdString(copy), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // The copy answers on a channel of its own: it is a first instance.
  const std::string copyName = InstanceNameFor(copy);
  ASSERT_NE(copyName, InstanceNameFor(BuiltProgram()));
  bool answered = false;
  for (int i = 0; i < 20 && !answered && first.state() == QProcess::Running; ++i) {
    answered = platform::SendInstanceMessage(copyName, kActivateMessage, 5000);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(first.state(), QProcess::Running);

  // Starting the copy again hands over to the copy, not to this window.
  StartSecond({QString::fromStdString(gpsPath)}, copy);
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(dlg.Engine.GpsFile, "vorher");

  first.kill();
  first.waitForFinished(10000);
}

TEST_F(HandOffTest, WindowIsMaximisedAndOnlyEscapeClosesIt) {
  CQuorvaneDlg dlg("");
  dlg.InstancePath = dir / "programm";
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MELVO-Kartix"));
  EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);

  ExpectOnlyEscapeEndsTheWindow(dlg, {&dlg});

  dlg.show();
  EXPECT_TRUE(dlg.close());  // the close box
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(HandOffTest, HandedOverFileFillsTheListsOfTheLoadedWindow) {
  CQuorvaneDlg dlg("");
  dlg.InstancePath = BuiltProgram();
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  ASSERT_TRUE(PumpUntil([&] { return dlg.Engine.Loading.load() == 0 && dlg.InputEnabled(); }, 30000));
  ASSERT_NE(dlg.DayCombo, nullptr);
  EXPECT_EQ(dlg.DayCombo->count(), 0);

  // Newest first, two days, two drivers, odometer falling along the list.
  std::ofstream(gpsPath) << kTwoDays;
  StartSecond({QString::fromStdString(gpsPath)});
  ExpectTwoDaysShown(dlg, gpsPath);
}

namespace {

TEST_F(HandOffTest, FileHandedOverWhileLoadingGoesInWhenLoadingEnds) {
  const std::string startPath = dir / "start.xml";
  std::ofstream(startPath) << "<?xml version=\"1.0\"?>\n<gpx><wpt lat=\"48\" lon=\"9\">"
                              "<name>01.01.2024 08:00:00</name><driver>Fahrer C</driver><km>5</km></wpt></gpx>\n";
  std::ofstream(gpsPath) << kTwoDays;
  CQuorvaneDlg dlg(startPath);
  dlg.InstancePath = BuiltProgram();
  gLoaderGate.store(0);
  SetGpsFileLoader(&GatedGpsLoader);  // after the window registered the plain reader
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  ASSERT_TRUE(PumpUntil([] { return gLoaderGate.load() == 1; }, 30000));

  StartSecond({QString::fromStdString(gpsPath)});
  // The loader still owns the engine: the hand-off is only held.
  EXPECT_EQ(dlg.Engine.Loading.load(), 1);
  EXPECT_EQ(dlg.Engine.GpsFile, startPath);

  gLoaderGate.store(2);
  gLoaderGate.notify_all();
  ASSERT_TRUE(PumpUntil([&] { return dlg.InputEnabled(); }, 30000));
  RegisterGpsSubsystem();

  // As if the file had come right after the loading: its data, lists, status and view.
  ExpectTwoDaysShown(dlg, gpsPath);
}

TEST_F(HandOffTest, GpsFilesThatAreNotTakenAreNamedInTheStatusLine) {
  const std::string whole = kTwoDays;
  const std::string cutPath = dir / "GPS Daten/abgebrochen.xml";
  std::ofstream(cutPath) << whole.substr(0, whole.size() / 2);
  std::ofstream(dir / "GPS Daten/leer.xml") << "";
  std::ofstream(gpsPath) << whole;

  CQuorvaneDlg dlg(cutPath);
  dlg.InstancePath = BuiltProgram();
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  ASSERT_TRUE(PumpUntil([&] { return dlg.InputEnabled(); }, 30000));
  EXPECT_EQ(dlg.StatusText->text(), QStringLiteral("GPS-Datei unvollständig: abgebrochen.xml"));

  StartSecond({QString::fromStdString(gpsPath)});
  ASSERT_EQ(dlg.DayCombo->count(), 3);
  EXPECT_TRUE(dlg.StatusText->text().startsWith(QStringLiteral("Strecke Original: ")));

  const struct {
    std::string file;
    QString status;
  } rows[] = {
      {"abgebrochen.xml", QStringLiteral("GPS-Datei unvollständig: abgebrochen.xml")},
      {"leer.xml", QStringLiteral("GPS-Datei leer: leer.xml")},
      {"fehlt.xml", QStringLiteral("GPS-Datei nicht gefunden: fehlt.xml")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    StartSecond({QString::fromStdString(row.file)}, BuiltProgram(), dir / "GPS Daten");
    EXPECT_EQ(dlg.StatusText->text(), row.status);
    // The data of the file before stays, with its lists.
    ASSERT_EQ(dlg.DayCombo->count(), 3);
    EXPECT_EQ(dlg.DayCombo->itemText(1), QStringLiteral("03.02.2024"));
  }
  // A selection of the user's shows the distances again.
  StartSecond({QStringLiteral("leer.xml")}, BuiltProgram(), dir / "GPS Daten");
  emit dlg.DayCombo->activated(2);  // 02.02.2024: two positions
  EXPECT_TRUE(dlg.StatusText->text().startsWith(QStringLiteral("Strecke Original: ")))
      << dlg.StatusText->text().toStdString();

  // A file named at the start that is not there is named too. (A missing
  // path that starts with '/' counts as a switch on the command line.)
  CQuorvaneDlg other("fehlt.xml");
  other.InstancePath = dir / "programm-anders";
  ASSERT_TRUE(other.OnInitDialog());
  ASSERT_TRUE(PumpUntil([&] { return other.InputEnabled(); }, 30000));
  EXPECT_EQ(other.StatusText->text(), QStringLiteral("GPS-Datei nicht gefunden: fehlt.xml"));
}

}  // namespace
