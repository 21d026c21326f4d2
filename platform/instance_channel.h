#pragma once
// Single instance per program file: a per-user lock and a local message
// channel, both named from the program's full path.
//
// Messages are short texts. The sender waits until the receiver's handler has
// returned, so whatever the sender set up for the message (a shared block)
// can be released right afterwards. Only processes of the same user can reach
// the channel: it lives in the user's private runtime folder and every peer's
// user id is checked.

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Stable object name for a program path: "quorvane-" and 16 hex digits.
std::string InstanceName(const std::string& programPath);

// Takes the per-user lock of that name for the life of the process. True when
// this is the first holder, or when no lock can be had at all (then every
// start counts as a first instance). False when another process holds it.
bool AcquireInstanceLock(const std::string& name);

// The receiving end of the channel; lives in the window's thread and calls the
// handler there, once per message.
class InstanceServer {
public:
  using Handler = std::function<void(const std::string& message)>;

  InstanceServer();
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Starts listening under the name; call only while holding the instance lock.
  bool Listen(const std::string& name, Handler handler);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Longest message the channel carries.
constexpr size_t kMaxInstanceMessage = 255;

// Connects to the named channel (retrying while the running instance is still
// starting up), sends one message and waits until it has been handled.
// False when no receiver answered within timeoutMs.
bool SendInstanceMessage(const std::string& name, const std::string& message, int timeoutMs);

}  // namespace platform
