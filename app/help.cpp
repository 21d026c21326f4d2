#include "app/help.h"

#include "platform/file_io.h"
#include "platform/system_info.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <cstdlib>

std::string HelpFilePath() { return platform::FindProgramFile(kHelpFileName); }

bool OpenHelpFile(const std::string& path) {
  if (path.empty() || !platform::PathExists(path)) return false;
  const QString document = QString::fromStdString(path);
  const char* opener = std::getenv(kOpenerVariable);
  if (opener != nullptr && *opener != '\0') {
    // The path is one argument of an argument vector: no command line is
    // ever formed from it.
    return QProcess::startDetached(QString::fromLocal8Bit(opener), {document});
  }
  // No viewer registered: the desktop says so or nothing happens; either way
  // the window goes on.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(document));
}
