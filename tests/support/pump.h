#pragma once
// Runs the toolkit's event loop until a condition holds, for tests of
// windows and processes that answer through events.

#include <QApplication>
#include <QElapsedTimer>

// False when the condition still fails after timeoutMs.
template <typename Pred>
bool PumpUntil(Pred pred, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
