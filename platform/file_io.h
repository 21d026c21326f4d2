#pragma once
// Files: existence test and read-only access with 64-bit sizes and offsets.

#include <cstdint>
#include <string>

namespace platform {

// True when the attributes of a file or folder can be read (stat succeeds).
bool PathExists(const std::string& path);

// True when the path names an existing folder.
bool IsFolder(const std::string& path);

// A read-only file handle. Reads are positional (pread), so a handle keeps no
// position of its own; each thread still opens its own handle.
class ReadOnlyFile {
public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;

  // Closes a file held before; returns false when the file cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Size in bytes, or -1 when no file is open or the size cannot be read.
  int64_t Size() const;

  // Reads up to count bytes at offset; returns the bytes read (0 at the end),
  // or -1 on error. Short reads from the system are continued.
  int64_t ReadAt(int64_t offset, void* target, int64_t count) const;

private:
  friend class MappedFile;
  int fd_ = -1;
};

// Reads a whole file into text; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// The path itself when absolute, else the path behind the current folder
// (not normalised). Empty stays empty.
std::string AbsolutePath(const std::string& path);

// Makes a folder and its missing parents (mode 0700 for new ones); true when
// the folder exists afterwards.
bool MakeFolders(const std::string& path);

// A file opened for writing, created or emptied on open.
class WriteFile {
public:
  WriteFile() = default;
  ~WriteFile();
  WriteFile(const WriteFile&) = delete;
  WriteFile& operator=(const WriteFile&) = delete;

  bool Create(const std::string& path);
  bool Write(const void* data, int64_t count);
  void Flush();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// A whole file mapped read-only into memory, so a large file read again and
// again costs no copy. The file must not shrink while it is mapped.
class MappedFile {
public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps an open file; false when it is empty or cannot be mapped.
  bool Map(const ReadOnlyFile& file);
  void Unmap();
  const uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }

private:
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace platform
