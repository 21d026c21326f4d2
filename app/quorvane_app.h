#pragma once
// The application object: runs the main window as a modal dialog and ends
// when it closes.

#include <QApplication>

#include <string>

class CQuorvaneApp : public QApplication {
public:
  // commandLine: the process's arguments after the program name, as it got them.
  CQuorvaneApp(int& argc, char** argv, std::string commandLine);

  // Returns the process exit code.
  int InitInstance();

private:
  std::string CommandLine;
};
