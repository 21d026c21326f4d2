#pragma once
// Starting another program and learning, without blocking the thread, when it
// has ended. The program is started directly (no shell), so no argument is
// ever split or interpreted.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
public:
  ChildProcess();
  // A child that still runs is left running (it may hold the user's work); a
  // helper thread collects it when it ends, so it never stays a zombie.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program (a path, or a bare name looked up in PATH) with the
  // arguments, in the current folder and environment. False when it cannot
  // be started (missing, not executable, no resources) or a child was
  // started before.
  bool Start(const std::string& program, const std::vector<std::string>& arguments);

  // True from a successful Start until the child's end has been collected.
  bool Running();

  // Called once, from the event loop of the thread that started the child,
  // when that loop sees the child's end (not when Running() saw it first).
  // Needs a Qt event loop in that thread.
  void SetFinishedHandler(std::function<void()> handler);

  // Process id of the child; 0 before Start.
  int Id() const;

private:
  struct Watch;
  void Collected(bool notify);
  int pid_ = 0;
  bool ended_ = false;
  std::function<void()> finished_;
  std::unique_ptr<Watch> watch_;
};

}  // namespace platform
