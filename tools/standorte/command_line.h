#pragma once
// The editor's command line and start:
//
//   quorvane-standorte [--map-folder DIR] FILE.olc
//
// Exit codes: 0 saved, 1 closed without saving, 2 bad command line, 3 the
// file cannot be read.

#include <QString>
#include <QStringList>

#include <string>

namespace standorte {

inline constexpr int kExitSaved = 0;
inline constexpr int kExitCancelled = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitBadFile = 3;

struct Options {
  std::string File;
  std::string MapFolder;  // empty: the map folder the registry names
  bool Help = false;
};

// Arguments without the program name. False with a message for a bad line.
bool ParseCommandLine(const QStringList& arguments, Options& options, QString& error);

QString UsageText();

// Runs the editor on a parsed command line inside a running QApplication
// and returns the exit code.
int RunEditor(const Options& options);

}  // namespace standorte
