/*
 * Shares memory between processes of one user through a file in the private runtime folder. Create
 * takes an exclusive flock and holds it through fd_ until Close, while Open takes no lock and only
 * attaches to a file that already exists. Map needs one of them to have succeeded, since it works
 * on the held descriptor. Both begin with Close, so a former view is gone even when they fail.
 */
#include "platform/shared_block.h"

#include "platform/system_info.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Checks the opened descriptor rather than the path, so the answer holds for the very file that
// gets mapped. Mode 0640 is refused, as 0640 & 077 leaves 040.
bool OwnedPrivateFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

SharedBlock::~SharedBlock() { Close(); }

bool SharedBlock::Create(const std::string& name, size_t size) {
  Close();
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty() || !IsPlainName(name)) return false;
  const std::string path = folder + "/" + name;

  // Lock-file pattern: hold an exclusive lock while the block is ours and make
  // sure the locked file is still the one under the name (a previous creator
  // removes it before it releases its lock).
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (!OwnedPrivateFile(fd)) {
      ::close(fd);
      return false;
    }
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    struct stat held {
    }, named{};
    if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      // The file only grows: a leftover of 8192 bytes keeps its size and contents when 4096 are
      // requested. Bytes added by ftruncate read as zero.
      if (static_cast<size_t>(held.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return false;
      }
      fd_ = fd;
      created_ = true;
      path_ = path;
      return true;
    }
    ::close(fd);
    if (rc != 0) return false;
  }
  return false;
}

bool SharedBlock::Open(const std::string& name) {
  Close();
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty() || !IsPlainName(name)) return false;
  const std::string path = folder + "/" + name;
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (!OwnedPrivateFile(fd)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  created_ = false;
  path_ = path;
  return true;
}

void* SharedBlock::Map(size_t size) {
  Unmap();
  if (fd_ < 0 || size == 0) return nullptr;
  // A view past the end of the file would fault on access.
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || static_cast<size_t>(st.st_size) < size) return nullptr;
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) return nullptr;
  view_ = view;
  viewSize_ = size;
  return view_;
}

void SharedBlock::Unmap() {
  if (view_ != nullptr) {
    ::munmap(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
  }
}

void SharedBlock::Close() {
  Unmap();
  if (fd_ >= 0) {
    // The name must go before close drops the lock. In the reverse order a waiting creator could
    // pass the inode check in Create and then have its name removed.
    if (created_) ::unlink(path_.c_str());
    ::close(fd_);  // also releases the creator's lock
    fd_ = -1;
  }
  created_ = false;
  path_.clear();
}

}  // namespace platform
