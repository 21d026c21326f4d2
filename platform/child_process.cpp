#include "platform/child_process.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int kPollMs = 50;  // only where the kernel has no process handles

// A descriptor that becomes readable when the process ends; -1 when the
// kernel cannot give one.
int OpenProcessHandle(int pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  // The handle is close-on-exec by itself.
  if (fd >= 0) return static_cast<int>(fd);
#else
  (void)pid;
#endif
  return -1;
}

// True when the child has ended and was collected now.
bool TryCollect(int pid) {
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // ECHILD: someone else collected it; it is gone either way.
  return result == pid || (result < 0 && errno == ECHILD);
}

}  // namespace

struct ChildProcess::Watch {
  int handle = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> poll;

  ~Watch() {
    notifier.reset();
    poll.reset();
    if (handle >= 0) ::close(handle);
  }
};

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  watch_.reset();
  if (pid_ <= 0 || ended_ || TryCollect(pid_)) return;
  const int pid = pid_;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the ended child stays a zombie until this process ends.
  }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  if (pid_ != 0 || program.empty()) return false;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return false;
  // The child starts with no blocked signals and a default SIGPIPE, whatever
  // this process has set up for itself.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // Reports a program that cannot be executed as an error, not as a child
  // that ends at once.
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0 || pid <= 0) return false;
  pid_ = pid;
  ended_ = false;

  watch_ = std::make_unique<Watch>();
  watch_->handle = OpenProcessHandle(pid_);
  if (watch_->handle >= 0) {
    watch_->notifier = std::make_unique<QSocketNotifier>(watch_->handle, QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated, [this] {
      if (!ended_ && TryCollect(pid_)) Collected(true);
    });
  } else {
    watch_->poll = std::make_unique<QTimer>();
    watch_->poll->setInterval(kPollMs);
    QObject::connect(watch_->poll.get(), &QTimer::timeout, [this] {
      if (!ended_ && TryCollect(pid_)) Collected(true);
    });
    watch_->poll->start();
  }
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || ended_) return false;
  if (TryCollect(pid_)) Collected(false);
  return !ended_;
}

void ChildProcess::SetFinishedHandler(std::function<void()> handler) { finished_ = std::move(handler); }

int ChildProcess::Id() const { return pid_; }

void ChildProcess::Collected(bool notify) {
  if (ended_) return;
  ended_ = true;
  if (watch_->notifier) watch_->notifier->setEnabled(false);
  if (watch_->poll) watch_->poll->stop();
  // Last step: the handler may end the wait that owns this object.
  if (notify && finished_) {
    const std::function<void()> handler = finished_;
    handler();
  }
}

}  // namespace platform
