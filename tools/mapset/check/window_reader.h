#pragma once
// Many small reads of one file, mostly in rising order, through a window of
// a few MiB; every request is checked against the file's size first.

#include <cstdint>
#include <vector>

#include "platform/file_io.h"

namespace mapset {

class WindowReader {
public:
  static constexpr int64_t kWindow = int64_t{4} << 20;  // [bytes]

  // size: the file's size as found when it was opened.
  WindowReader(const platform::ReadOnlyFile& file, int64_t size) : file_(file), size_(size) {}

  // The count bytes at offset, valid until the next call; null when they do
  // not all lie in the file, count exceeds the window, or the read fails.
  const uint8_t* Peek(int64_t offset, int64_t count) {
    if (offset < 0 || count < 0 || count > kWindow || offset > size_ || count > size_ - offset) return nullptr;
    if (offset >= start_ && offset - start_ + count <= filled_) return window_.data() + (offset - start_);
    // Small files get a window of their own size, not the full one.
    if (window_.empty()) window_.resize(static_cast<size_t>(size_ < kWindow ? size_ : kWindow));
    start_ = offset;
    const int64_t room = static_cast<int64_t>(window_.size());
    const int64_t want = size_ - offset < room ? size_ - offset : room;
    filled_ = file_.ReadAt(offset, window_.data(), want);
    if (filled_ < count) {
      filled_ = 0;
      return nullptr;
    }
    return window_.data();
  }

  int64_t Size() const { return size_; }

private:
  const platform::ReadOnlyFile& file_;
  int64_t size_;
  std::vector<uint8_t> window_;
  int64_t start_ = 0;
  int64_t filled_ = 0;
};

}  // namespace mapset
