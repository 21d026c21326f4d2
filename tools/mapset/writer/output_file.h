#pragma once
// A file written front to back through a large buffer, for map files of any
// size. Failures throw WriteError naming the file, so a generator never goes
// on writing a set that is already broken.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mapset {

class WriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
public:
  OutputFile() = default;
  explicit OutputFile(const std::string& path) { Open(path); }
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or empties the file.
  void Open(const std::string& path);
  void Write(std::string_view bytes);
  // Flushes and closes; a file closed twice stays closed.
  void Close();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  int64_t Offset() const { return written_ + static_cast<int64_t>(buffer_.size()); }  // [bytes] written so far

private:
  void Flush();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buffer_;
  int64_t written_ = 0;  // [bytes] handed to the system
};

// Writes a whole file at once.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Reads a whole file; throws WriteError when it cannot (used when a writer
// reworks a file it wrote itself).
std::string ReadBackFile(const std::string& path);

// Removes a file if it exists.
void RemoveFile(const std::string& path);

// Makes a folder and its parents; throws when it does not exist afterwards.
void MakeFolder(const std::string& path);

}  // namespace mapset
