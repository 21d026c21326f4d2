#include "app/quorvane_app.h"

#include "app/quorvane_dlg.h"

CQuorvaneApp::CQuorvaneApp(int& argc, char** argv, std::string commandLine)
    : QApplication(argc, argv), CommandLine(std::move(commandLine)) {
  setApplicationName(QStringLiteral("quorvane"));
}

int CQuorvaneApp::InitInstance() {
  CQuorvaneDlg dlg(CommandLine);
  // A second instance has handed its file over; it ends without a window.
  if (!dlg.OnInitDialog()) return 0;
  dlg.exec();
  return 0;
}
