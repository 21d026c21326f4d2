// Command 1008: the locations go to the location editor in a temporary file,
// the window waits for the editor without blocking, and takes back what the
// editor left in the file.
#include "app/quorvane_dlg.h"

#include "app/settings.h"
#include "locations/location_exchange.h"
#include "platform/child_process.h"
#include "platform/system_info.h"
#include "platform/temp_file.h"

#include <QAction>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

namespace {

constexpr const char* kDefaultEditor = "quorvane-standorte";
constexpr const char* kDefaultCreator = "https://melvo.example";

QString ReadBackMessage(OlcReadBack result) {
  switch (result) {
    case OlcReadBack::Missing:
      return QStringLiteral(
          "Die Standortdatei ist nach dem Bearbeiten nicht mehr vorhanden. "
          "Die Standorte bleiben unverändert.");
    case OlcReadBack::Unreadable:
      return QStringLiteral(
          "Die Standortdatei kann nach dem Bearbeiten nicht gelesen werden. "
          "Die Standorte bleiben unverändert.");
    case OlcReadBack::NoOlc:
      return QStringLiteral(
          "Die Standortdatei enthält nach dem Bearbeiten keine Standortliste. "
          "Die Standorte bleiben unverändert.");
    case OlcReadBack::Replaced: break;
  }
  return {};
}

}  // namespace

void CQuorvaneDlg::Message(const QString& text) {
  // The program's name, not the window title, which may carry the file's.
  const QString caption = QStringLiteral("MELVO-Kartix");
  if (ShowMessage) {
    ShowMessage(caption, text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
  box.exec();
}

int CQuorvaneDlg::EditLocationsExternally() {
  // The command acts at once; its button never stays pressed like a tool's.
  if (QAction* button = ButtonAction(1008)) button->setChecked(false);
  platform::TempFile file;
  if (!file.Create(platform::PrivateRuntimeFolder(), "tmp")) {
    platform::DebugOutput("EditLocationsExternally: no temporary file\n");
    return -1;
  }
  const std::string path = file.Path();
  const std::string creator = ReadSetting("OlcCreator", kDefaultCreator);
  const int written = WriteLocationFile(Engine, creator, [&file](const std::string& bytes) {
    return file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  });
  // A short file would come back as a shorter list: better not to start.
  if (!file.Close() || written != 0) {
    platform::RemoveFile(path);
    platform::DebugOutput("EditLocationsExternally: temporary file not written\n");
    return -1;
  }

  const std::string editor = ReadSetting("LocationEditor", platform::FindProgramFile(kDefaultEditor));
  SetInputEnabled(false);
  auto process = std::make_unique<platform::ChildProcess>();
  if (!process->Start(editor, {path})) {
    Message(QStringLiteral("Fehler beim Starten des Programmes aufgetreten."));
    SetInputEnabled(true);
    // Nothing was edited: the locations stay exactly as they are, with their
    // colours and user marks, instead of coming back from the file.
    platform::RemoveFile(path);
    Engine.Dirty = 0;
    repaint();
    return -1;
  }

  // The window keeps painting and can still be closed while the editor runs.
  QPointer<CQuorvaneDlg> self(this);
  QEventLoop wait;
  process->SetFinishedHandler([&wait] { wait.quit(); });
  const auto closing = connect(this, &QDialog::finished, &wait, &QEventLoop::quit);
  if (process->Running()) wait.exec();
  if (self.isNull()) return -1;
  disconnect(closing);
  if (process->Running()) {
    // The window went away (or the program is quitting) first. The editor
    // keeps its file and runs on, so none of the user's work there is lost;
    // the child process object collects it when it ends.
    SetInputEnabled(true);
    return -1;
  }
  SetInputEnabled(true);

  const OlcReadBack result = ReadLocationFile(Engine, path);
  platform::RemoveFile(path);
  Engine.Dirty = 0;
  repaint();
  if (result != OlcReadBack::Replaced) {
    Message(ReadBackMessage(result));
    return -1;
  }
  return 0;
}
