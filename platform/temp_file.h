#pragma once
// Files that exist only for one exchange with another program: created
// exclusively under a fresh name, written through the handle that created
// them, and removed afterwards.

#include <cstdint>
#include <string>

namespace platform {

// A new, empty file with a unique name: folder + "/" + prefix + six random
// characters, created with O_EXCL (mode 0600), so an existing file or a link
// planted under the name is never opened. Writes go straight to the system.
class TempFile {
public:
  TempFile() = default;
  ~TempFile();  // closes; the file itself stays
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // False when the folder is empty, missing or not writable.
  bool Create(const std::string& folder, const std::string& prefix);
  // All bytes or false.
  bool Write(const void* data, int64_t count);
  // False when the system reports an error on close (e.g. the disk is full).
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

private:
  int fd_ = -1;
  std::string path_;
};

// Removes a file (not a folder); true when it is gone afterwards.
bool RemoveFile(const std::string& path);

// True when the path names a regular file that this process can open for
// reading.
bool IsReadableFile(const std::string& path);

}  // namespace platform
