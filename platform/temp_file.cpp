/*
 * Writes uniquely named files through an unbuffered descriptor and offers path helpers for removal
 * and a readability check. TempFile owns the descriptor; path_ outlives Close, so the name can
 * still be handed on or given to RemoveFile, until the next Create clears it.
 */
#include "platform/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TempFile::~TempFile() { Close(); }

bool TempFile::Create(const std::string& folder, const std::string& prefix) {
  Close();
  path_.clear();
  if (folder.empty()) return false;
  std::string pattern = folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  // mkostemp creates with O_CREAT | O_EXCL and mode 0600.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = pattern;
  return true;
}

bool TempFile::Write(const void* data, int64_t count) {
  if (fd_ < 0 || count < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take fewer bytes than asked: with count 10 and a first result of 6, the next
    // call passes the remaining 4.
    done += n;
  }
  return true;
}

bool TempFile::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux; only a real error counts.
  return result == 0 || errno == EINTR;
}

bool RemoveFile(const std::string& path) {
  if (path.empty()) return false;
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
  int fd = -1;
  do {
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO, which the S_ISREG
    // test then refuses.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace platform
