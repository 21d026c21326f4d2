// quorvane-standorte: edits the locations file that the viewer hands over.
#include <QApplication>

#include <cstdio>

#include "tools/standorte/command_line.h"

// Parses the command line and starts the editor, whose result becomes the exit code. The
// QApplication comes first because the arguments are read from it; the program name is dropped
// before parsing. Usage errors go to stderr, requested help to stdout.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  standorte::Options options;
  QString error;
  if (!standorte::ParseCommandLine(arguments, options, error)) {
    std::fprintf(stderr, "quorvane-standorte: %s\n%s", error.toLocal8Bit().constData(),
                 standorte::UsageText().toLocal8Bit().constData());
    return standorte::kExitUsage;
  }
  if (options.Help) {
    std::fputs(standorte::UsageText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  return standorte::RunEditor(options);
}
