#include "app/quorvane_dlg.h"

#include "app/params.h"
#include "app/single_instance.h"
#include "mapdata/diagnostics.h"
#include "platform/file_io.h"
#include "platform/graphics.h"
#include "platform/system_info.h"

CQuorvaneDlg::CQuorvaneDlg(std::string commandLine, QWidget* parent)
    : QDialog(parent), InstancePath(platform::ProgramFilePath()), CommandLine(std::move(commandLine)) {
  setWindowTitle(QStringLiteral("MELVO-Kartix"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  Engine.ShowPoints = ShowPoints;
  Engine.ShowLines = ShowLines;
  Engine.ShowNumbers = ShowNumbers;
  OpenDiagnosticsLog();
}

CQuorvaneDlg::~CQuorvaneDlg() { CloseDiagnosticsLog(); }

bool CQuorvaneDlg::OnInitDialog() {
  CParams params;
  params.CmdLine = CommandLine;
  params.Parse();
  if (params.Items.size() == 1) {
    Engine.GpsFile.clear();
    const tagParam& item = params.Items.front();
    if (item.Type == 1 && platform::PathExists(item.Value)) Engine.GpsFile = item.Value;
  }

  const std::string name = InstanceNameFor(InstancePath);
  if (!platform::AcquireInstanceLock(name)) {
    HandOffToRunningInstance(name, params);
    return false;
  }
  InstanceChannel.Listen(name, [this](const std::string& message) { OnInstanceMessage(message); });

  setWindowState(windowState() | Qt::WindowMaximized);
  // The layer bitmaps take the desktop's size; worker threads must not ask the screen.
  platform::CaptureDesktopClientRect();
  return true;
}

void CQuorvaneDlg::OnInstanceMessage(const std::string& message) {
  if (message == kActivateMessage) {
    OnActivateRequest();
  } else if (message == kOpenGpsMessage) {
    OnOpenGps();
  }
}

void CQuorvaneDlg::OnActivateRequest() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  show();
  raise();
  activateWindow();
}

int CQuorvaneDlg::OnOpenGps() {
  Engine.GpsFile.clear();
  std::string path;
  if (!ReadHandOffBlock(path)) return 0;
  if (!platform::PathExists(path)) return 0;
  Engine.GpsFile = path;
  // Reloading the GPS layer and refreshing the lists and the view follow here.
  return 0;
}
