#pragma once
// Runs a program of the build as a real process with its arguments, without
// a shell, and keeps what it wrote to its error stream.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

struct ProgramOutcome {
  bool Normal = false;  // ended by itself, not by a signal or the time limit
  int Code = -1;
  std::string Errors;
};

inline ProgramOutcome RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.start(program, args);
  ProgramOutcome o;
  if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(10000);
    return o;
  }
  o.Normal = p.exitStatus() == QProcess::NormalExit;
  o.Code = p.exitCode();
  o.Errors = p.readAllStandardError().toStdString();
  return o;
}
