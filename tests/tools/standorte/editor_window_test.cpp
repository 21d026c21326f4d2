// The location editor on the offscreen platform with real widgets: adding a
// location by place name from the map set's postcode list, deleting one,
// saving byte for byte; cancelling without touching the file; bad files; a
// large file; the sample's list found through the map folder; the program's
// command line.
#include "tools/standorte/command_line.h"
#include "tools/standorte/editor_window.h"
#include "tools/standorte/location_dialog.h"
#include "tools/standorte/location_model.h"

#include "mapdata/map_folder.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tools/mapset/sample/sample.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace standorte {
namespace {

// Every line ends in CRLF here and in Block, since the tests compare whole files byte for byte.
// The same constant stands in the input and in the expected output, so a save has to give the olc
// line back unchanged.
const std::string kHeader = "<olc version=\"1.1\" creator=\" MELVO-Trevisk https://example.invalid\">\r\n";

// Builds one location in the layout the editor writes, so a block can serve as input and as
// expected output. Arguments go in as they are: a caller passes text that is already escaped, such
// as "B&amp;K". The last three stay empty for a location that isn't marked as deleted.
std::string Block(const std::string& lat, const std::string& lon, const std::string& id, const std::string& name,
                  const std::string& location, const std::string& zip, const std::string& type,
                  const std::string& flag = "", const std::string& date = "", const std::string& user = "") {
  return "  <wpt lat=\"" + lat + "\" lon=\"" + lon + "\">\r\n" + "    <id>" + id + "</id>\r\n" + "    <name>" + name +
         "</name>\r\n" + "    <location>" + location + "</location>\r\n" + "    <zip>" + zip + "</zip>\r\n" +
         "    <addlocation></addlocation>\r\n" + "    <areacode></areacode>\r\n" + "    <type>" + type + "</type>\r\n" +
         "    <deleteflag>" + flag + "</deleteflag>\r\n" + "    <deletedate>" + date + "</deletedate>\r\n" +
         "    <deleteuser>" + user + "</deleteuser>\r\n" + "  </wpt>\r\n";
}

const std::string kDepot = Block("50.9271000", "11.5892000", "1", "Depot", "Musterstadt", "12345", "Depot");
const std::string kCustomer = Block("51.0000000", "-0.1234567", "2", "B&amp;K Bau", "Lindenau", "12399", "Kunde");

// Each line holds postcode, place, latitude and longitude, separated by tabs, with positions as
// whole numbers of 1e-7 degrees: 501234567 is 50.1234567. The last line has no postcode.
// Musterstadt and Müsterdorf differ in the umlaut, which lets a test see which of them a search
// picks.
PlaceFinder Finder() {
  PostcodeList list;
  ParsePostcodeText(
      "12345\tMusterstadt\t509271000\t115892000\n"
      "12399\tMusterstadt\t509300000\t115900000\n"
      "54321\tMüsterdorf\t501234567\t101234567\n"
      "\tAm Musterhof\t502000000\t102000000\n",
      list);
  return PlaceFinder(std::move(list));
}

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = folder_ / "standorte.olc";
    WriteFileBytes(path_, kHeader + kDepot + kCustomer + "</olc>\r\n");
  }

  // Loads the file the way the program does, then replaces the window's hooks. The fixed time and
  // user make the bytes of a deletion predictable, and warnings are collected instead of shown.
  // Warn holds a pointer to the fixture, so the window must not outlive the test body. RunDialog
  // and ConfirmDiscard are left alone; a test that reaches them sets them before it clicks.
  std::unique_ptr<EditorWindow> Open() {
    OlcDocument document;
    QString message;
    EXPECT_TRUE(LoadLocationFile(path_, document, message)) << message.toStdString();
    auto window = std::make_unique<EditorWindow>(std::move(document), path_, Finder(), QString());
    window->Now = [] { return QStringLiteral("16.12.2026 09:05:07"); };
    window->UserName = [] { return std::string("disponent"); };
    window->Warn = [this](const QString& text) { warnings_.push_back(text); };
    window->show();
    return window;
  }

  // Finds the button by its Qt object name, so these tests depend on the object names and not on
  // the German captions. EXPECT is used because gtest's ASSERT macros only work in functions that
  // return void.
  static QPushButton* ButtonOf(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
  }

  // Fills the add dialog as a user does: searches, picks the first match,
  // types the rest and presses the dialog's OK button.
  static bool AddByPlaceName(LocationDialog& dialog, const QString& search, const QString& name, const QString& type) {
    // Setting the text has to fill the match list at once, as no event loop runs between this line
    // and the count.
    dialog.findChild<QLineEdit*>("search")->setText(search);
    auto* matches = dialog.findChild<QListWidget*>("matches");
    EXPECT_GT(matches->count(), 0);
    // Choosing the row is what brings in place, postcode and position; the lines below only supply
    // name and type.
    matches->setCurrentRow(0);
    dialog.findChild<QLineEdit*>("name")->setText(name);
    dialog.findChild<QLineEdit*>("type")->setText(type);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // The click sets the dialog's result directly, so it can be read without running the dialog
    // modally. This value tells the window whether to take the entry.
    return dialog.result() == QDialog::Accepted;
  }

  TempFolder folder_;
  std::string path_;
  // Texts the window passed to Warn, in order; a test of a successful save expects none.
  std::vector<QString> warnings_;
};

TEST_F(EditorTest, AddByPlaceNameDeleteAndSave) {
  auto window = Open();
  ASSERT_EQ(window->Model()->rowCount(), 2);
  // The file holds "B&amp;K Bau"; the model shows it decoded.
  EXPECT_EQ(window->Model()->index(1, LocationModel::ColName).data().toString(), QStringLiteral("B&K Bau"));

  // The search is lower case and has the umlaut, and its first match must be Müsterdorf. The name
  // contains <, > and & so that the save has to escape them.
  window->RunDialog = [](LocationDialog& dialog) {
    return AddByPlaceName(dialog, QStringLiteral("müster"), QStringLiteral("Neukunde <Süd> & Co"),
                          QStringLiteral("Kunde"));
  };
  ButtonOf(*window, "add")->click();
  ASSERT_EQ(window->Model()->rowCount(), 3);

  // Deleting only marks the location: the row stays at index 0, shows time and user, and is struck
  // through.
  window->Table()->selectRow(0);
  ButtonOf(*window, "delete")->click();
  EXPECT_EQ(window->Model()->index(0, LocationModel::ColDeletion).data().toString(),
            QStringLiteral("gelöscht am 16.12.2026 09:05:07 von disponent"));
  EXPECT_TRUE(window->Model()->index(0, LocationModel::ColName).data(Qt::FontRole).value<QFont>().strikeOut());

  ButtonOf(*window, "save")->click();
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_TRUE(warnings_.empty());

  // The marked location gains flag, date and user, the customer's block stays as it was, and the
  // new one is appended with an empty id and the position from the postcode list. The literal is
  // split after \xBC because a hex escape takes in every hex digit that follows, and the "d" of
  // "Süd" is one.
  const std::string expected = kHeader +
                               Block("50.9271000", "11.5892000", "1", "Depot", "Musterstadt", "12345", "Depot", "1",
                                     "16.12.2026 09:05:07", "disponent") +
                               kCustomer +
                               Block("50.1234567", "10.1234567", "",
                                     "Neukunde &lt;S\xC3\xBC"
                                     "d&gt; &amp; Co",
                                     "M\xC3\xBCsterdorf", "54321", "Kunde") +
                               "</olc>\r\n";
  EXPECT_EQ(ReadFileBytes(path_), expected);
}

TEST_F(EditorTest, CancelLeavesTheFileUntouched) {
  const std::string before = ReadFileBytes(path_);
  // Taken before the window opens. Equal bytes alone wouldn't show that the file had been
  // rewritten with the same content; the modification time and the inode would.
  struct stat old {};
  ASSERT_EQ(::stat(path_.c_str(), &old), 0);

  auto window = Open();
  window->RunDialog = [](LocationDialog& dialog) {
    return AddByPlaceName(dialog, QStringLiteral("12345"), QStringLiteral("X"), QString());
  };
  ButtonOf(*window, "add")->click();
  window->Table()->selectRow(1);
  ButtonOf(*window, "delete")->click();

  // Both are captured by reference, so the answer can be switched between the two clicks while the
  // hook stays the same.
  int asked = 0;
  bool discard = false;
  window->ConfirmDiscard = [&] {
    ++asked;
    return discard;
  };
  ButtonOf(*window, "cancel")->click();  // the user says no: the window stays
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->isVisible());
  discard = true;
  ButtonOf(*window, "cancel")->click();
  // The first refusal must not be remembered: the second click asks again and only then closes the
  // window.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(window->result(), QDialog::Rejected);

  struct stat now {};
  ASSERT_EQ(::stat(path_.c_str(), &now), 0);
  EXPECT_EQ(ReadFileBytes(path_), before);
  EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
  EXPECT_EQ(now.st_ino, old.st_ino);
}

TEST_F(EditorTest, EditKeepsUntouchedBytesAndRestoreUndoesADeletion) {
  auto window = Open();
  // Selected once for edit, delete and restore alike, so the selection has to survive each of
  // these steps.
  window->Table()->selectRow(1);
  window->RunDialog = [](LocationDialog& dialog) {
    // Shown decoded; only the address addition is changed.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("name")->text(), QStringLiteral("B&K Bau"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("lon")->text(), QStringLiteral("-0.1234567"));
    dialog.findChild<QLineEdit*>("addlocation")->setText(QStringLiteral("Tor 2"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result() == QDialog::Accepted;
  };
  ButtonOf(*window, "edit")->click();
  // Deleting and restoring must leave all three deletion fields empty again, since the expected
  // file differs from the original in the address addition alone.
  ButtonOf(*window, "delete")->click();
  ButtonOf(*window, "restore")->click();
  ButtonOf(*window, "save")->click();
  std::string expected = kHeader + kDepot + kCustomer + "</olc>\r\n";
  // The last empty addlocation belongs to the customer, which is the second block. 27 is the
  // length of the text replaced: 13 for the opening tag and 14 for the closing one.
  expected.replace(expected.rfind("<addlocation></addlocation>"), 27, "<addlocation>Tor 2</addlocation>");
  EXPECT_EQ(ReadFileBytes(path_), expected);
}

TEST_F(EditorTest, DialogRefusesPositionsThatAreNoDegrees) {
  auto window = Open();
  // Starts as true so that the check below fails if the hook never runs.
  bool accepted = true;
  window->RunDialog = [&](LocationDialog& dialog) {
    dialog.findChild<QLineEdit*>("name")->setText(QStringLiteral("Ohne Ort"));
    // A latitude ends at 90 degrees, so 91 is refused although it is a number. Name and longitude
    // are filled in to leave the latitude as the cause.
    dialog.findChild<QLineEdit*>("lat")->setText(QStringLiteral("91"));
    dialog.findChild<QLineEdit*>("lon")->setText(QStringLiteral("10"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    accepted = dialog.result() == QDialog::Accepted;
    return accepted;
  };
  ButtonOf(*window, "add")->click();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(window->Model()->rowCount(), 2);
}

TEST_F(EditorTest, UnknownFieldsSurviveASave) {
  // Cuts the field lines out of the depot's block, from the id up to the closing tag, and wraps
  // them in an element with an extra attribute and an extra child. An element that is no location
  // follows, between the two locations.
  const std::string file = "<?xml version=\"1.0\"?>\r\n" + kHeader +
                           "  <wpt lat=\"50.0000000\" lon=\"10.0000000\" icon=\"lager\">\r\n" +
                           kDepot.substr(kDepot.find("    <id>"), kDepot.find("  </wpt>") - kDepot.find("    <id>")) +
                           "    <oeffnungszeiten>Mo-Fr 7-16</oeffnungszeiten>\r\n  </wpt>\r\n" +
                           "  <notiz text=\"nicht anzeigen\"/>\r\n" + kCustomer + "</olc>\r\n";
  WriteFileBytes(path_, file);
  auto window = Open();
  ASSERT_EQ(window->Model()->rowCount(), 2);  // the note is no location
  // Row 1 is the customer, although it is the third element in the file: rows count locations
  // only, so the window has to map a row back to the right entry.
  window->Table()->selectRow(1);
  ButtonOf(*window, "delete")->click();
  ButtonOf(*window, "save")->click();
  std::string expected = file;
  // Finds the customer's empty flag, the last one in the file. The replaced range runs up to
  // "</wpt>" and so includes that tag's indentation, which is why the new text ends in two spaces.
  const size_t at = expected.rfind("<deleteflag></deleteflag>");
  expected.replace(at, expected.find("</wpt>", at) - at,
                   "<deleteflag>1</deleteflag>\r\n    <deletedate>16.12.2026 09:05:07</deletedate>\r\n"
                   "    <deleteuser>disponent</deleteuser>\r\n  ");
  EXPECT_EQ(ReadFileBytes(path_), expected);
}

TEST_F(EditorTest, FailedSaveReportsAndKeepsTheWindowOpen) {
  auto window = Open();
  window->Table()->selectRow(0);
  ButtonOf(*window, "delete")->click();
  // The folder goes away under the editor: nothing can be written beside the file.
  const std::string moved = folder_.Path() + "-weg";
  ASSERT_EQ(::rename(folder_.Path().c_str(), moved.c_str()), 0);
  ButtonOf(*window, "save")->click();
  // The folder returns before the checks, because they read the file and list the folder under its
  // old path.
  ASSERT_EQ(::rename(moved.c_str(), folder_.Path().c_str()), 0);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_TRUE(warnings_[0].startsWith(QStringLiteral("Die Datei")));
  EXPECT_NE(window->result(), QDialog::Accepted);
  // The change still counts as unsaved, so the user can try again or is asked before it is
  // dropped.
  EXPECT_TRUE(window->IsModified());
  EXPECT_EQ(ReadFileBytes(path_), kHeader + kDepot + kCustomer + "</olc>\r\n");
  // The default-constructed iterator marks the end, so the distance is the number of entries: just
  // the list itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);  // no stray file
}

TEST_F(EditorTest, BadFiles) {
  OlcDocument document;
  QString message;
  EXPECT_FALSE(LoadLocationFile(folder_ / "fehlt.olc", document, message));
  EXPECT_TRUE(message.contains(QStringLiteral("gibt es nicht")));

  // Well-formed XML that even has a wpt is refused, because the olc element is missing.
  WriteFileBytes(folder_ / "gps.xml", "<?xml version=\"1.0\"?>\r\n<gps><wpt lat=\"1\" lon=\"2\"/></gps>\r\n");
  EXPECT_FALSE(LoadLocationFile(folder_ / "gps.xml", document, message));
  EXPECT_TRUE(message.contains(QStringLiteral("keine Standortliste")));

  EXPECT_FALSE(LoadLocationFile(folder_.Path(), document, message));  // a folder

  // A file with nothing but a line break is accepted as a new list, and saving it writes a default
  // header and the footer.
  WriteFileBytes(folder_ / "leer.olc", "\r\n");
  ASSERT_TRUE(LoadLocationFile(folder_ / "leer.olc", document, message));
  EXPECT_TRUE(document.Entries().empty());
  EXPECT_EQ(document.Serialize(), "<olc version=\"1.1\" creator=\" MELVO-Trevisk \">\r\n</olc>\r\n");

  // Root may read a file whatever its mode, so the check would fail there. The mode is put back
  // afterwards.
  if (::geteuid() != 0) {
    ::chmod(path_.c_str(), 0);
    EXPECT_FALSE(LoadLocationFile(path_, document, message));
    EXPECT_TRUE(message.contains(QStringLiteral("nicht gelesen")));
    ::chmod(path_.c_str(), 0600);
  }
}

TEST_F(EditorTest, HundredThousandLocations) {
  std::string file = kHeader;
  // Adding 1000000 and dropping the first digit pads the number to six places: 42 becomes 1000042,
  // then "000042", and the latitude is 50.0000420. Seven decimals matter, as a save writes
  // positions in that form and the file must come back unchanged.
  for (int i = 0; i < 100000; ++i)
    file += Block("50." + std::to_string(1000000 + i).substr(1) + "0", "10.0000000", std::to_string(i),
                  "Kunde " + std::to_string(i), "Ort", "12345", "Kunde");
  file += "</olc>\r\n";
  WriteFileBytes(path_, file);
  auto window = Open();
  ASSERT_EQ(window->Model()->rowCount(), 100000);
  EXPECT_EQ(window->Model()->index(99999, LocationModel::ColName).data().toString(), QStringLiteral("Kunde 99999"));
  window->Table()->scrollToBottom();
  ButtonOf(*window, "save")->click();
  EXPECT_EQ(ReadFileBytes(path_), file);
}

TEST(EditorMapSetTest, SampleWritesAListTheEditorFinds) {
  TempFolder folder;
  mapset::SampleOptions options;
  options.Folder = folder.Path();
  options.Scale = 0.01;
  const mapset::SampleSummary summary = mapset::WriteSample(options);
  // Stops here if the sample is empty, since back() further down needs at least one entry.
  ASSERT_GT(summary.Postcodes, 0u);

  // Through the map folder the registry names, as the viewer finds it.
  const std::string registry = folder / "HKLM.ini";
  WriteFileBytes(registry, "[Software\\TURVEN\\Tachograph]\nMapPath=" + folder.Path() + "\n");
  std::string found;
  {
    ScopedEnvVar machine("QUORVANE_HKLM", registry);
    // An empty argument means no folder was given, so the path has to come from the registry file.
    // The braces keep the variable to this lookup; the explicit folder below has to lead to the
    // same file without it.
    found = PostcodeFilePath("");
  }
  EXPECT_EQ(found, folder.Path() + "/MELVOMapData.plz");
  EXPECT_EQ(PostcodeFilePath(folder.Path()), found);

  PostcodeList list;
  ASSERT_EQ(ReadPostcodeList(found, list), 0);
  EXPECT_EQ(list.Entries.size(), summary.Postcodes);
  EXPECT_EQ(list.BadLines, 0);
  for (const PostcodeEntry& e : list.Entries) {
    EXPECT_EQ(e.Postcode.size(), 5u) << e.Place;
    // In units of 1e-7 degrees, so the latitudes lie between 48.9 and 51.1.
    EXPECT_GT(e.Lat, 489000000);  // inside Musterland
    EXPECT_LT(e.Lat, 511000000);
  }
  // Copied before the list is moved into the finder, as the entries can't be relied on after that.
  const std::string place = list.Entries.back().Place;
  const PlaceFinder finder(std::move(list));
  const std::vector<size_t> hits = finder.Find(QString::fromUtf8(place.c_str()), 200);
  ASSERT_FALSE(hits.empty());
  // Only the beginning is compared, because a longer place name that starts with the searched text
  // may come first.
  EXPECT_EQ(finder.Entry(hits.front()).Place.substr(0, place.size()), place);
}

// Exactly one file is required. A bare "--" ends the options, so a file name may start with
// dashes. Refused are no file, an option without its value, two files and an unknown option; each
// must give an error text, and the options are then not looked at.
TEST(EditorCommandLineTest, Arguments) {
  struct Case {
    QStringList Args;
    bool Ok;
    const char* File;
    const char* MapFolder;
  } cases[] = {
      {{"a.olc"}, true, "a.olc", ""},
      {{"--map-folder", "/karten", "a.olc"}, true, "a.olc", "/karten"},
      {{"--", "--seltsam.olc"}, true, "--seltsam.olc", ""},
      {{}, false, "", ""},
      {{"--map-folder"}, false, "", ""},
      {{"a.olc", "b.olc"}, false, "", ""},
      {{"--unbekannt", "a.olc"}, false, "", ""},
  };
  for (const Case& c : cases) {
    Options options;
    QString error;
    EXPECT_EQ(ParseCommandLine(c.Args, options, error), c.Ok) << c.Args.join(' ').toStdString();
    if (!c.Ok) {
      EXPECT_FALSE(error.isEmpty());
      continue;
    }
    EXPECT_EQ(options.File, c.File);
    EXPECT_EQ(options.MapFolder, c.MapFolder);
  }
}

TEST(EditorCommandLineTest, ProgramReportsBadUse) {
  const std::string program = std::string(QUORVANE_TEST_BIN_DIR) + "/quorvane-standorte";
  // The command goes through a shell, hence the quotes around the path. The offscreen platform
  // lets it run without a display.
  const std::string run = "QT_QPA_PLATFORM=offscreen '" + program + "'";
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code. Each of these
  // runs has to end by itself, since the call waits for it.
  EXPECT_EQ(WEXITSTATUS(std::system((run + " >/dev/null 2>&1").c_str())), kExitUsage);
  EXPECT_EQ(WEXITSTATUS(std::system((run + " a.olc b.olc >/dev/null 2>&1").c_str())), kExitUsage);
  EXPECT_EQ(WEXITSTATUS(std::system((run + " --help >/dev/null 2>&1").c_str())), 0);
}

}  // namespace
}  // namespace standorte
