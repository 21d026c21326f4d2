/*
 * Turns the argument list into Options, then loads the locations file and the postcode list and
 * hands both to the editor window, which runs modally. A locations file that cannot be loaded ends
 * the run before the editor opens, while a missing postcode list only leads to a note in the
 * window's status line. The dialog result becomes the exit code.
 */
#include "tools/standorte/command_line.h"

#include <QMessageBox>

#include <cstdio>

#include "mapdata/postcode_list.h"
#include "tools/standorte/editor_window.h"
#include "tools/standorte/place_finder.h"

namespace standorte {

// Options are reset first, so nothing from an earlier parse survives, but after a false return
// they may be partly filled.
bool ParseCommandLine(const QStringList& arguments, Options& options, QString& error) {
  options = Options{};
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      options.Help = true;
    } else if (a == QLatin1String("--map-folder")) {
      if (i + 1 >= arguments.size()) {
        error = QStringLiteral("--map-folder braucht einen Ordner.");
        return false;
      }
      // The value is taken whatever it looks like, so a folder name starting with dashes works
      // here.
      options.MapFolder = arguments[++i].toLocal8Bit().toStdString();
      if (options.MapFolder.empty()) {
        error = QStringLiteral("--map-folder braucht einen Ordner.");
        return false;
      }
    } else if (a.startsWith(QLatin1String("--")) && a != QLatin1String("--")) {
      error = QStringLiteral("Unbekannte Option %1.").arg(a);
      return false;
    } else {
      // A "--" covers just the one argument after it: "-- --a.olc" sets File to "--a.olc". A
      // trailing "--" leaves the loop, and the check below then decides whether a file was named.
      if (a == QLatin1String("--")) {
        if (++i >= arguments.size()) break;
      }
      if (!options.File.empty()) {
        error = QStringLiteral("Nur eine Datei kann bearbeitet werden.");
        return false;
      }
      options.File = arguments[i].toLocal8Bit().toStdString();
    }
  }
  if (options.File.empty() && !options.Help) {
    error = QStringLiteral("Keine Datei angegeben.");
    return false;
  }
  return true;
}

QString UsageText() {
  return QStringLiteral(
      "Aufruf: quorvane-standorte [--map-folder ORDNER] DATEI.olc\n"
      "Bearbeitet die Standorte der Datei und speichert sie an derselben Stelle.\n"
      "Rückgabe: 0 gespeichert, 1 ohne Speichern beendet, 2 falscher Aufruf,\n"
      "3 Datei nicht lesbar.\n");
}

int RunEditor(const Options& options) {
  OlcDocument document;
  QString message;
  if (!LoadLocationFile(options.File, document, message)) {
    std::fprintf(stderr, "quorvane-standorte: %s\n", message.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QStringLiteral("Standorte bearbeiten"), message);
    return kExitBadFile;
  }
  const std::string listPath = PostcodeFilePath(options.MapFolder);
  PostcodeList list;
  QString note;
  // An empty path skips the read, and the note then shows "plz" in place of a path.
  if (listPath.empty() || ReadPostcodeList(listPath, list) != 0) {
    note = QStringLiteral("Keine Postleitzahlenliste gefunden (%1).")
               .arg(QString::fromLocal8Bit(listPath.empty() ? "plz" : listPath.c_str()));
  } else if (list.BadLines > 0) {
    note = QStringLiteral("%1 unlesbare Zeilen in der Postleitzahlenliste übergangen.").arg(list.BadLines);
  }
  EditorWindow window(std::move(document), options.File, PlaceFinder(std::move(list)), note);
  return window.exec() == QDialog::Accepted ? kExitSaved : kExitCancelled;
}

}  // namespace standorte
