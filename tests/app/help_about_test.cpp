#include "app/about_dlg.h"
#include "app/help.h"

#include "platform/system_info.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// Sets the opener for one test and takes it away again.
class OpenerStub {
public:
  explicit OpenerStub(const TempFolder& folder)
      : script_(folder / "opener.sh"), log_(folder / "argv.txt"), opener_(kOpenerVariable, script_) {
    // Writes each argument on a line of its own, then a final marker, so the
    // reader knows the stub has finished.
    WriteFileBytes(script_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log_ +
                                ".part'\nprintf 'count=%d\\n' $# >> '" + log_ + ".part'\nmv '" + log_ + ".part' '" +
                                log_ + "'\n");
    ::chmod(script_.c_str(), 0700);
  }

  // The stub's record, once it has run; empty when it did not run in time.
  std::string WaitForLog() const {
    for (int i = 0; i < 500; ++i) {
      if (std::ifstream(log_).good()) return ReadFileBytes(log_);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  bool Ran() const { return std::ifstream(log_).good() || std::ifstream(log_ + ".part").good(); }

private:
  std::string script_;
  std::string log_;
  ScopedEnvVar opener_;
};

TEST(Help, StartsTheOpenerWithThePathAsItsOnlyArgument) {
  TempFolder folder;
  OpenerStub opener(folder);
  // Blanks, quotes and a semicolon would split or run a built command line.
  const std::string manual = folder / "Hilfe mit \"Zeichen\"; echo x.pdf";
  WriteFileBytes(manual, "%PDF-1.4\n");
  ASSERT_TRUE(OpenHelpFile(manual));
  EXPECT_EQ(opener.WaitForLog(), manual + "\ncount=1\n");
}

TEST(Help, MissingFileStartsNothing) {
  TempFolder folder;
  OpenerStub opener(folder);
  EXPECT_FALSE(OpenHelpFile(folder / "MELVOKartixHilfe.pdf"));
  EXPECT_FALSE(OpenHelpFile(""));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opener.Ran());
}

TEST(Help, AnOpenerThatCannotStartIsNoFailureOfTheWindow) {
  TempFolder folder;
  const std::string manual = folder / "MELVOKartixHilfe.pdf";
  WriteFileBytes(manual, "%PDF-1.4\n");
  ScopedEnvVar opener(kOpenerVariable, folder / "no-such-viewer");
  EXPECT_FALSE(OpenHelpFile(manual));
}

TEST(Help, ManualIsLookedUpBesideTheProgram) {
  // The test binary stands beside itself, so its own name is found there.
  const std::string self = platform::ProgramFilePath();
  const std::string name = self.substr(self.rfind('/') + 1);
  EXPECT_EQ(platform::FindProgramFile(name), self);
  // A file found nowhere keeps the path beside the program.
  EXPECT_EQ(platform::FindProgramFile("no-such-file.pdf"), platform::ProgramFolder() + "no-such-file.pdf");
  EXPECT_EQ(HelpFilePath().substr(HelpFilePath().rfind('/') + 1), "MELVOKartixHilfe.pdf");
}

TEST(About, ShowsProductVersionAttributionAndLicences) {
  AboutDlg box;
  const QString product = box.findChild<QLabel*>(QStringLiteral("product"))->text();
  EXPECT_EQ(product, QStringLiteral("MELVO-Kartix \n Projekt quorvane, Version " QUORVANE_TEST_VERSION
                                    " \n Kartendaten: OpenStreetMap"));
  const QString attribution = box.findChild<QLabel*>(QStringLiteral("attribution"))->text();
  EXPECT_TRUE(attribution.startsWith(QStringLiteral("© OpenStreetMap-Mitwirkende, ODbL")));
  const QString licences = box.findChild<QLabel*>(QStringLiteral("licences"))->text();
  for (const char* part :
       {"Qt 6 (GNU LGPL v3)", "libosmium", "protozero", "Boost Software License", "zlib", "bzip2", "Expat"})
    EXPECT_TRUE(licences.contains(QString::fromUtf8(part))) << part;
  // Four lines at most, as the template's text box holds.
  EXPECT_LE(licences.count(QLatin1Char('\n')), 3);

  const QLabel* logo = box.findChild<QLabel*>(QStringLiteral("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->pixmap().isNull());
  EXPECT_LE(logo->pixmap().width(), logo->width());
  EXPECT_EQ(logo->pixmap().height(), logo->height());
  EXPECT_EQ(logo->size(), QSize(131, 42));

  const QPushButton* ok = box.findChild<QPushButton*>(QStringLiteral("ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
}

// Runs the box modally and presses the key or the button once it shows.
int RunAndClose(bool pressOk) {
  AboutDlg box;
  QTimer::singleShot(0, &box, [&box, pressOk] {
    if (pressOk) {
      box.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    } else {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&box, &escape);
    }
  });
  // A box that would not close ends the test instead of hanging it.
  QTimer::singleShot(5000, &box, [&box] { box.done(-7); });
  return box.exec();
}

TEST(About, OkClosesTheBox) { EXPECT_EQ(RunAndClose(true), QDialog::Accepted); }

TEST(About, EscapeClosesTheBox) { EXPECT_EQ(RunAndClose(false), QDialog::Rejected); }

}  // namespace
