/*
 * Wraps POSIX descriptors and memory mappings in owning classes, with path helpers beside them. A
 * descriptor of -1 or a null mapping means nothing is held, so a second close or unmap does
 * nothing. Opening or mapping again first releases what was held, even if the new attempt then
 * fails.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

// The source gives up its descriptor, so only one of the two objects closes it.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// The mapping stays valid after the file is closed.
MappedFile::~MappedFile() { Unmap(); }

bool MappedFile::Map(const ReadOnlyFile& file) {
  Unmap();
  const int64_t size = file.Size();
  // mmap refuses a length of zero, so an empty file has to fail here; a size of -1 ends here too.
  if (file.fd_ < 0 || size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return false;
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.fd_, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<const uint8_t*>(p);
  size_ = size;
  return true;
}

void MappedFile::Unmap() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  data_ = nullptr;
  size_ = 0;
}

bool ReadOnlyFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

void ReadOnlyFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

int64_t ReadOnlyFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t ReadOnlyFile::ReadAt(int64_t offset, void* target, int64_t count) const {
  if (fd_ < 0 || offset < 0 || count < 0 || (count > 0 && target == nullptr)) return -1;
  auto* out = static_cast<unsigned char*>(target);
  int64_t done = 0;
  while (done < count) {
    // A short read moves both target and offset on: if 40000 of 65536 bytes arrive, the next turn
    // asks for 25536 at offset + 40000.
    ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  ReadOnlyFile file;
  if (!file.Open(path)) return false;
  char chunk[65536];
  int64_t offset = 0;
  for (;;) {
    // Reads until nothing more comes instead of relying on the reported size. After an error, out
    // keeps the chunks read so far.
    int64_t n = file.ReadAt(offset, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(chunk, static_cast<size_t>(n));
    offset += n;
  }
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    // The buffer doubles while it is too small, the last try being 2 MiB; on failure the relative
    // path comes back unchanged.
    if (errno != ERANGE || cwd.size() > (1u << 20)) return path;
    cwd.resize(cwd.size() * 2);
  }
  // Drops the zero padding, which would otherwise stand between folder and path.
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd == "/" ? cwd + path : cwd + "/" + path;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  size_t slash = path.find_last_of('/');
  // Parents come first: "a/b/c" makes "a", then "a/b". A slash at position 0 is the root and ends
  // the recursion.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST is accepted because another process may have made the folder meanwhile; IsFolder then
  // rejects a plain file of that name.
  return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && IsFolder(path);
}

WriteFile::~WriteFile() { Close(); }

bool WriteFile::Create(const std::string& path) {
  Close();
  if (path.empty()) return false;
  do {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool WriteFile::Write(const void* data, int64_t count) {
  if (fd_ < 0 || count < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure, since the loop would otherwise repeat without progress; bytes
    // already written stay in the file.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

void WriteFile::Flush() {
  if (fd_ >= 0) ::fsync(fd_);
}

void WriteFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
