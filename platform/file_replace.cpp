/*
 * Builds the new contents in a temporary file in the target's folder, then swaps it in with one
 * rename. A single ok flag carries the first failure past the later steps to a shared cleanup.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked, so the loop resumes at done.
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
  // Through a link, the file it names is the one to replace.
  std::string target = path;
  // realpath fails when nothing exists at path yet; target then stays as given.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  const size_t slash = target.rfind('/');
  // "/etc/app" gives "/etc", "/app" gives "/", and a bare "app" gives ".".
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string temp = folder + "/." + base + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = Reason("cannot create a file beside it");
    return false;
  }
  struct stat old {};
  bool ok = true;
  // mkstemp creates the file with mode 0600, which stays when there is no old file to copy from.
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    error = Reason("cannot set the permissions");
    ok = false;
  }
  if (ok && !WriteAll(fd, bytes)) {
    error = Reason("cannot write");
    ok = false;
  }
  // Flushed before the rename, or a crash could leave the name on incomplete data.
  if (ok && ::fsync(fd) != 0) {
    error = Reason("cannot flush");
    ok = false;
  }
  // Closes after a failure too, but keeps the earlier reason.
  if (::close(fd) != 0 && ok) {
    error = Reason("cannot close");
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = Reason("cannot rename");
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is on disk only once the folder is.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing here is ignored, since the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace platform
