// The location exchange with real editor processes: small shell scripts stand
// in for the location editor and do to the file what a real one might.
#include "tests/app/main_window_fixture.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"

#include "gps/gps_data.h"

#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Looks at the entry itself without following a link, so a dangling symbolic link still counts as
// present.
bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

// Each test first writes a stub editor and names it in the settings, then opens a window holding
// three locations and runs the exchange. The stub leaves its argument count, the path and a copy
// of the file it got in the test folder, so both directions of the exchange can be checked after
// the process has ended.
class LocationExchangeTest : public MainWindowTest {
protected:
  // A window on a GPS file with one point and two locations, plus a location
  // the user added on the map (red, User 1).
  std::unique_ptr<CQuorvaneDlg> OpenWithLocations() {
    const std::string gps = dir / "Standorte.xml";
    std::ofstream(gps, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<gpx>\n"
           "<wpt lat=\"0.01\" lon=\"0.02\"><name>05.03.2024 12:00:00</name><driver>A</driver></wpt>\n"
           "<upt lat=\"50.9271\" lon=\"11.5892\"><name>Lager</name><color>-13570000</color></upt>\n"
           "<upt lat=\"51.0\" lon=\"-0.1234567\"><name>Kunde &amp; Co</name></upt>\n"
           "</gpx>\n";
    auto dlg = std::make_unique<CQuorvaneDlg>("\"" + gps + "\"");
    // A program name of its own for each window makes it a first instance, so it neither waits for
    // nor hands over to another one.
    dlg->InstancePath = dir / ("programm-" + std::to_string(++starts));
    if (!dlg->OnInitDialog()) return nullptr;
    dlg->show();
    // The loader has to be done before the location list is read and extended. The two upt entries
    // must then be in it; the wpt entry is a track point and does not count.
    if (!PumpUntil([&] { return dlg->InputEnabled(); })) return nullptr;
    CGpsEngineData* data = FindGpsLayerData(dlg->Engine);
    if (data == nullptr || data->Locations.size() != 2) return nullptr;
    auto mine = std::make_unique<COSMGPS>();
    mine->User = 1;
    // Coordinates are whole numbers in units of 1e-7 degree: 100000 is 0.01 and is written to the
    // file as 0.0100000.
    mine->Lat = 100000;
    mine->Lon = 200000;
    mine->Name = "05.03.2024 13:00:00";
    mine->Color = 0xFFF03030;
    data->Locations.push_back(std::move(mine));
    // Messages are recorded as "caption: text" in the fixture. The hook is set after the start, so
    // only messages from the exchange itself are expected in the list.
    dlg->ShowMessage = [this](const QString& caption, const QString& text) {
      messages.push_back(caption + QStringLiteral(": ") + text);
    };
    return dlg;
  }

  // Writes the editor stub and names it in the settings. `body` runs after
  // the stub has recorded its arguments and a copy of the file it got.
  void UseEditor(const std::string& body) {
    editor = dir / "editor.sh";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written and no longer open for writing when it is started. The copy is taken before the body
    // runs, because the body may overwrite or delete the file.
    std::ofstream(editor, std::ios::binary) << "#!/bin/sh\n"
                                               "printf '%s\\n' \"$#\" \"$1\" > '"
                                            << (dir / "args.txt") << "'\ncp \"$1\" '" << (dir / "received.olc") << "'\n"
                                            << body;
    ::chmod(editor.c_str(), 0700);
    UseEditorPath(editor);
  }
  void UseEditorPath(const std::string& path) {
    // The creator address set here reappears in the creator attribute of the olc element that the
    // editor receives.
    std::ofstream(dir / "HKCU.ini") << "[Software\\TURVEN\\MELVO-Kartix]\nLocationEditor=" << path
                                    << "\nOlcCreator=https://werk.example\n";
  }

  // The file the editor was given, from the stub's record.
  std::string HandedPath() const {
    // The record is the argument count and the first argument, one per line. For "1\n/a/b\n" the
    // first newline is at 1 and the size is 7, so four characters from position 2 give "/a/b". Any
    // count other than 1 gives an empty path.
    const std::string args = ReadFileBytes(dir / "args.txt");
    const size_t first = args.find('\n');
    if (first == std::string::npos || args.substr(0, first) != "1") return {};
    return args.substr(first + 1, args.size() - first - 2);
  }

  // Names come in list order and as stored, with XML entities still escaped. Without GPS data the
  // result is empty.
  static std::vector<std::string> Names(const CQuorvaneDlg& dlg) {
    std::vector<std::string> names;
    if (const CGpsEngineData* data = FindGpsLayerData(dlg.Engine)) {
      for (const auto& l : data->Locations) names.push_back(l->Name.str());
    }
    return names;
  }

  // Compares order as well as content. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  void ExpectUnchanged(const CQuorvaneDlg& dlg) const {
    const CGpsEngineData* data = FindGpsLayerData(dlg.Engine);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Names(dlg), (std::vector<std::string>{"Lager", "Kunde &amp; Co", "05.03.2024 13:00:00"}));
    ASSERT_EQ(data->Locations.size(), 3u);
    EXPECT_EQ(data->Locations[2]->User, 1);
    EXPECT_EQ(data->Locations[2]->Color, 0xFFF03030u);
  }

  std::string editor;
  std::vector<QString> messages;
};

// What the editor gives back: a new location with a decimal comma, then Lager marked as deleted.
// "Kunde" and the user's own location are missing, so taking it back must shorten the list from
// three to two.
const char* const kEditedFile =
    "<?xml version=\"1.0\"?>\r\n"
    "<olc version=\"1.1\" creator=\" MELVO-Trevisk https://werk.example\">\r\n"
    "  <wpt lat=\"52,52\" lon=\"13.405\">\r\n"
    "    <name>Neu</name>\r\n    <zip>10115</zip>\r\n"
    "  </wpt>\r\n"
    "  <wpt lat=\"50.9271000\" lon=\"11.5892000\">\r\n"
    "    <name>Lager</name>\r\n    <deleteflag>1</deleteflag>\r\n    <deleteuser>anna</deleteuser>\r\n"
    "  </wpt>\r\n"
    "</olc>\r\n";

TEST_F(LocationExchangeTest, EditorChangesTheFileAndTheWindowTakesItBack) {
  // The quoted EOF keeps the shell from expanding anything in the text. The end marker must stand
  // at the start of a line, which the final line break of kEditedFile provides.
  UseEditor(std::string("cat > \"$1\" <<'EOF'\n") + kEditedFile + "EOF\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  dlg->OnCommand(1008);

  // The editor got one argument: a fresh file in the private runtime folder.
  const std::string handed = HandedPath();
  EXPECT_EQ(std::filesystem::path(handed).parent_path(), std::filesystem::path(dir / "run/quorvane"));
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix
  // "tmp".
  EXPECT_EQ(std::filesystem::path(handed).filename().string().rfind("tmp", 0), 0u) << handed;
  const std::string received = ReadFileBytes(dir / "received.olc");
  EXPECT_EQ(received.rfind("<olc version=\"1.1\" creator=\" MELVO-Trevisk https://werk.example\">\r\n"
                           "  <wpt lat=\"50.9271000\" lon=\"11.5892000\">\r\n    <id></id>\r\n"
                           "    <name>Lager</name>\r\n",
                           0),
            0u)
      << received;
  // The entity goes out as it is stored and is not escaped a second time.
  EXPECT_NE(received.find("  <wpt lat=\"51.0000000\" lon=\"-0.1234567\">\r\n    <id></id>\r\n"
                          "    <name>Kunde &amp; Co</name>\r\n"),
            std::string::npos);
  EXPECT_NE(received.find("  <wpt lat=\"0.0100000\" lon=\"0.0200000\">\r\n"), std::string::npos);
  EXPECT_EQ(received.substr(received.size() - 8), "</olc>\r\n");

  // Taken back: the file is gone, the window usable again, no message.
  EXPECT_FALSE(Exists(handed));
  EXPECT_TRUE(dlg->InputEnabled());
  EXPECT_EQ(dlg->Engine.Dirty, 0);
  EXPECT_TRUE(messages.empty());
  const CGpsEngineData* data = FindGpsLayerData(dlg->Engine);
  ASSERT_NE(data, nullptr);
  // The file replaces the list instead of being merged into it: locations it does not name are
  // gone, and a location marked as deleted stays with its mark.
  ASSERT_EQ(data->Locations.size(), 2u);
  EXPECT_EQ(data->Locations[0]->Name, "Neu");
  EXPECT_EQ(data->Locations[0]->Lat, 525200000);
  EXPECT_EQ(data->Locations[0]->Lon, 134050000);
  EXPECT_EQ(data->Locations[0]->Zip, "10115");
  EXPECT_EQ(data->Locations[0]->User, 0);
  // The edited file names no colour. The value expected here is -13570000 read as unsigned 32
  // bits, the colour Lager has in the starting file.
  EXPECT_EQ(data->Locations[0]->Color, 0xFF30F030u);
  EXPECT_EQ(data->Locations[1]->DeleteFlag, "1");
  EXPECT_EQ(data->Locations[1]->DeleteUser, "anna");
}

TEST_F(LocationExchangeTest, EditorWithoutOlcElementKeepsTheLocations) {
  UseEditor("printf 'kaputt <gpx></gpx>' > \"$1\"\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->EditLocationsExternally(), -1);
  ExpectUnchanged(*dlg);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("MELVO-Kartix: "))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("unverändert"))) << messages[0].toStdString();
  EXPECT_FALSE(Exists(HandedPath()));
  EXPECT_TRUE(dlg->InputEnabled());
}

TEST_F(LocationExchangeTest, EditorThatDeletesTheFileKeepsTheLocations) {
  UseEditor("rm -f \"$1\"\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->EditLocationsExternally(), -1);
  ExpectUnchanged(*dlg);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("nicht mehr vorhanden"))) << messages[0].toStdString();
}

TEST_F(LocationExchangeTest, MissingEditorReportsTheStartErrorAndKeepsTheLocations) {
  UseEditorPath(dir / "fehlt/editor");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->EditLocationsExternally(), -1);
  ExpectUnchanged(*dlg);
  EXPECT_EQ(messages,
            (std::vector<QString>{QStringLiteral("MELVO-Kartix: Fehler beim Starten des Programmes aufgetreten.")}));
  EXPECT_TRUE(dlg->InputEnabled());
  // No file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "run/quorvane")) {
    // The handed file is created before the start is tried, or not at all; either way no entry
    // with its prefix may remain.
    EXPECT_NE(entry.path().filename().string().rfind("tmp", 0), 0u) << entry.path();
  }
}

TEST_F(LocationExchangeTest, WithoutARuntimeFolderNothingStarts) {
  UseEditor("printf '<olc></olc>' > \"$1\"\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  std::ofstream(dir / "datei") << "x";
  {
    // Every place for the private folder lies below a plain file.
    ScopedEnvVar runtime("XDG_RUNTIME_DIR", dir / "datei/run");
    // Folders cannot be created below a plain file, so each candidate fails. The overrides begin
    // only after the window is open, so its own start still has a working runtime folder.
    ScopedEnvVar temp("TMPDIR", dir / "datei/tmp");
    ScopedEnvVar cache("XDG_CACHE_HOME", dir / "datei/cache");
    EXPECT_EQ(dlg->EditLocationsExternally(), -1);
  }
  // The stub writes this record before anything else, so its absence shows that the editor never
  // ran.
  EXPECT_FALSE(Exists(dir / "args.txt"));
  ExpectUnchanged(*dlg);
  EXPECT_TRUE(dlg->InputEnabled());
}

TEST_F(LocationExchangeTest, WindowKeepsPaintingWhileTheEditorRuns) {
  // The editor waits until the test has seen the window paint meanwhile.
  UseEditor("touch '" + (dir / "started") + "'\ni=0\nwhile [ ! -e '" + (dir / "go") +
            "' ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i+1)); done\n"
            "printf '<olc><wpt lat=\"1\" lon=\"2\"><name>Neu</name></wpt></olc>' > \"$1\"\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  PaintCounter paints;
  dlg->installEventFilter(&paints);
  bool sawDisabled = false;
  int paintsBefore = -1;
  QTimer watch;
  watch.setInterval(10);
  // EditLocationsExternally returns only when the exchange is over, so the checks during the run
  // hang on this timer, which fires while that call processes events. The script gives up after
  // 3000 waits of 0.02 s, about a minute, so a missing repaint fails the test instead of hanging
  // it.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!Exists(dir / "started")) return;
    if (paintsBefore < 0) {
      sawDisabled = !dlg->InputEnabled() && !dlg->Toolbar->isEnabled();
      // -1 means the editor has not been seen yet. The count is taken before update() asks for a
      // repaint, so only a paint handled after this moment releases the editor.
      paintsBefore = paints.Count;
      dlg->update();
    } else if (paints.Count > paintsBefore) {
      std::ofstream(dir / "go") << "go";
      watch.stop();
    }
  });
  watch.start();
  EXPECT_EQ(dlg->EditLocationsExternally(), 0);
  watch.stop();
  dlg->removeEventFilter(&paints);
  EXPECT_TRUE(sawDisabled);
  EXPECT_TRUE(Exists(dir / "go")) << "no repaint while the editor ran";
  EXPECT_EQ(Names(*dlg), std::vector<std::string>{"Neu"});
  EXPECT_TRUE(dlg->InputEnabled());
}

TEST_F(LocationExchangeTest, ClosingTheWindowWhileTheEditorHangs) {
  const std::string pidFile = dir / "pid";
  // exec replaces the shell with sleep under the same process id, so the recorded number is that
  // of the hanging editor. Renaming the finished file keeps the timer from reading a half-written
  // number.
  UseEditor("echo $$ > '" + pidFile + ".part'\nmv '" + pidFile + ".part' '" + pidFile + "'\nexec sleep 600\n");
  auto dlg = OpenWithLocations();
  ASSERT_TRUE(dlg);
  int pid = 0;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!Exists(pidFile)) return;
    pid = std::atoi(ReadFileBytes(pidFile).c_str());
    // Stopped before closing, so that the window is closed only once.
    watch.stop();
    dlg->close();  // the close box
  });
  watch.start();
  EXPECT_EQ(dlg->EditLocationsExternally(), -1);
  watch.stop();
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  // Nothing was taken from the user: the locations are as before, and the
  // editor runs on with its file.
  ExpectUnchanged(*dlg);
  EXPECT_TRUE(messages.empty());
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(::kill(pid, 0), 0);
  EXPECT_TRUE(Exists(HandedPath()));
  // The window goes while the editor still runs, so collecting the process cannot depend on it.
  dlg.reset();

  // Once the editor ends it is collected, though its window is gone.
  ::kill(pid, SIGTERM);
  // An ended child keeps its entry in /proc until its parent has waited for it, so the entry
  // disappears only once the process has been collected.
  const std::string proc = "/proc/" + std::to_string(pid);
  EXPECT_TRUE(PumpUntil([&] { return !Exists(proc); }, 20000)) << "editor left as a zombie";
}

}  // namespace
