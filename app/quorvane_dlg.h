#pragma once
// The main window: owns the map engine, runs the start-up steps and receives
// GPS files handed over by later starts of the program.

#include "platform/instance_channel.h"
#include "render/engine.h"

#include <QDialog>

#include <cstdint>
#include <string>

class CQuorvaneDlg : public QDialog {
public:
  explicit CQuorvaneDlg(std::string commandLine, QWidget* parent = nullptr);
  ~CQuorvaneDlg() override;

  // Start-up: command line, single-instance check, then the window itself.
  // Returns false when another instance runs and has taken over; the window
  // must then not be shown.
  bool OnInitDialog();

  // Handler of a GPS hand-off from a second instance. Returns 0.
  int OnOpenGps();

  void OnOK() {}  // Enter never closes the window
  void OnCancel() { QDialog::reject(); }

  // Program file whose single instance this window is; the running executable
  // unless set before OnInitDialog.
  std::string InstancePath;

  int32_t ShowPoints = 1;
  int32_t ShowLines = 1;
  int32_t ShowNumbers = 1;

  CVUVErir Engine;

protected:
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

private:
  void OnActivateRequest();
  void OnInstanceMessage(const std::string& message);

  std::string CommandLine;
  platform::InstanceServer InstanceChannel;
};
