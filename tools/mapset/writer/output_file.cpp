/*
 * Collects written bytes in memory and passes them to the system in large blocks, throwing when a
 * step fails. Write fills the buffer, Flush empties it into the open file, and Close does the last
 * flush, so a file is complete only once Close has returned. The free functions handle whole files
 * and folders in one call.
 */
#include "tools/mapset/writer/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mapset {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;  // [bytes]

// Reads errno, so call it straight after the step that failed.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Closes the handle without flushing: bytes still in the buffer are not written.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Open(const std::string& path) {
  // Comes before path_ changes, so an error in finishing the earlier file names that file.
  Close();
  path_ = path;
  written_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw WriteError(Reason("cannot create", path));
  // The buffer grows as needed: a set has many small files.
}

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr) throw WriteError("write to a closed file " + path_);
  // Leaves the buffer empty whenever bytes is kBufferSize or longer, so the direct write below
  // cannot overtake earlier bytes.
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      throw WriteError(Reason("cannot write", path_));
    written_ += static_cast<int64_t>(bytes.size());
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    throw WriteError(Reason("cannot write", path_));
  written_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  try {
    Flush();
  } catch (...) {
    file_ = nullptr;
    std::fclose(f);
    throw;
  }
  // Cleared before fclose: the handle is gone even when fclose fails, and the destructor must not
  // close it again.
  file_ = nullptr;
  if (std::fclose(f) != 0) throw WriteError(Reason("cannot close", path_));
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.Write(bytes);
  out.Close();
}

std::string ReadBackFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WriteError(Reason("cannot read back", path));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw WriteError(Reason("cannot read back", path));
  return bytes;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  // A missing file sets no error code, so it passes silently.
  std::filesystem::remove(path, ec);
  if (ec) throw WriteError("cannot remove " + path + ": " + ec.message());
}

void MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!std::filesystem::is_directory(path, ec)) throw WriteError("cannot make folder " + path);
}

}  // namespace mapset
