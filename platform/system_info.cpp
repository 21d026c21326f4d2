#include "platform/system_info.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string ProgramFilePath() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string ProgramFolder() {
  std::string path = ProgramFilePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindProgramFile(const std::string& name) {
  const std::string folder = ProgramFolder();
  const std::string beside = folder + name;
  struct stat info {};
  if (folder.empty() || ::stat(beside.c_str(), &info) == 0) return beside;
  const std::string installed = folder + "../share/quorvane/" + name;
  if (::stat(installed.c_str(), &info) == 0) return installed;
  return beside;
}

uint32_t TickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void DebugOutput(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void DebugPrintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(copy);
    DebugOutput(std::string(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, copy);
  va_end(copy);
  big.resize(static_cast<size_t>(n));
  DebugOutput(big);
}

std::string UserStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/.local/state";
}

namespace {

// Makes the folder if needed and accepts it only when it is a real folder of
// this user that no one else may enter.
bool EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder of this user that no one else may write into: nobody else can
// have made a name in it first.
bool IsOwnClosedFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made when missing.
std::string UserCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && *cache == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return {};
  const std::string path = std::string(home) + "/.cache";
  ::mkdir(path.c_str(), 0700);
  return path;
}

// Says once per refused folder that another one is used: with the folder in
// the temp folder taken, the hand-off still works, but elsewhere.
void ReportRuntimeFallback(const std::string& refused, const std::string& used) {
  static std::mutex mutex;
  static std::string reported;
  std::lock_guard<std::mutex> lock(mutex);
  if (reported == refused + "\n" + used) return;
  reported = refused + "\n" + used;
  if (used.empty())
    DebugPrintf("runtime folder %s is not private to this user and no other can be had: single instance off\n",
                refused.c_str());
  else
    DebugPrintf("runtime folder %s is not private to this user (taken by someone else?); using %s\n", refused.c_str(),
                used.c_str());
}

}  // namespace

std::string PrivateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    std::string path = std::string(runtime) + "/quorvane";
    if (EnsurePrivateFolder(path)) return path;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  std::string path = base + "/quorvane-" + std::to_string(::geteuid());
  if (EnsurePrivateFolder(path)) return path;
  // Anyone may make names in the temp folder, so another user can take ours
  // first. The cache folder in the user's home is closed to others.
  const std::string cache = UserCacheFolder();
  std::string fallback;
  if (!cache.empty() && IsOwnClosedFolder(cache)) {
    fallback = cache + "/quorvane-runtime";
    if (!EnsurePrivateFolder(fallback)) fallback.clear();
  }
  ReportRuntimeFallback(path, fallback);
  return fallback;
}

}  // namespace platform
