#pragma once
// The text of a GPS record (time stamp, driver, odometer, location fields):
// raw 8-bit bytes in one pointer's room. An empty text holds no memory, one
// of up to 6 bytes (an odometer reading, a flag) sits in that room itself,
// and any other holds one block [length][bytes][0] from the GPS record
// memory, so a million records read from a file cost no heap allocation per
// text. A text many records hold alike (a driver) can come from a
// CGpsTextSharer: then they and their copies share one block, which counts
// its holders.
// Offers the part of std::string the callers use; str() or the conversion
// to std::string_view gives the rest.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class CGpsText {
public:
  static constexpr size_t npos = std::string::npos;

  CGpsText() noexcept = default;
  explicit CGpsText(std::string_view text) { Assign(text); }
  explicit CGpsText(const std::string& text) { Assign(text); }
  explicit CGpsText(const char* text) { Assign(text); }
  CGpsText(const CGpsText& other) { CopyFrom(other); }
  CGpsText(CGpsText&& other) noexcept : word_(other.word_) { other.word_ = 0; }
  ~CGpsText() { Release(); }

  CGpsText& operator=(const CGpsText& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  CGpsText& operator=(CGpsText&& other) noexcept {
    if (this != &other) {
      Release();
      word_ = other.word_;
      other.word_ = 0;
    }
    return *this;
  }
  CGpsText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  CGpsText& operator=(const std::string& text) { return *this = std::string_view(text); }
  CGpsText& operator=(const char* text) { return *this = std::string_view(text); }
  CGpsText& assign(std::string_view text) { return *this = text; }

  const char* data() const noexcept {
    if ((word_ & kInline) != 0) return reinterpret_cast<const char*>(&word_) + 1;
    return word_ != 0 ? reinterpret_cast<const char*>(word_) : "";
  }
  const char* c_str() const noexcept { return data(); }
  size_t size() const noexcept {
    if ((word_ & kInline) != 0) return static_cast<size_t>(*reinterpret_cast<const unsigned char*>(&word_) >> 1);
    return word_ != 0 ? reinterpret_cast<const uint32_t*>(word_)[-1] & kLengthBits : 0;
  }
  size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return word_ == 0; }
  char operator[](size_t i) const noexcept { return data()[i]; }
  void clear() noexcept { Release(); }

  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  // As std::string::substr: throws std::out_of_range when pos > size().
  std::string substr(size_t pos = 0, size_t count = npos) const { return str().substr(pos, count); }
  int compare(std::string_view other) const noexcept { return view().compare(other); }

  friend bool operator==(const CGpsText& a, const CGpsText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const CGpsText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const CGpsText& a, const std::string& b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const CGpsText& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend auto operator<=>(const CGpsText& a, const CGpsText& b) noexcept { return a.view() <=> b.view(); }

private:
  friend class CGpsTextSharer;

  void Assign(std::string_view text);
  void CopyFrom(const CGpsText& other);
  // Inline, as a record's destruction meets mostly empty texts.
  void Release() noexcept {
    if (word_ != 0 && (word_ & kInline) == 0) ReleaseBlock();
    word_ = 0;
  }
  void ReleaseBlock() noexcept;
  bool IsShared() const noexcept {
    return word_ != 0 && (word_ & kInline) == 0 && (reinterpret_cast<const uint32_t*>(word_)[-1] & kSharedBit) != 0;
  }

  // 0 when empty. With bit 0 set, the text itself: its first byte (the
  // lowest address) holds length × 2 + 1, the others the bytes and a zero.
  // Otherwise the address of the bytes, zero-terminated, of a block that
  // has the length (uint32) in the 4 bytes before them; blocks are 8-byte
  // aligned, so such an address has bit 0 clear. The length's top bit marks
  // a shared block, which starts 8 bytes before the length with the count
  // of its holders (int64).
  static constexpr uintptr_t kInline = 1;
  static constexpr size_t kInlineBytes = sizeof(uintptr_t) - 2;
  static constexpr uint32_t kSharedBit = uint32_t{1} << 31;
  static constexpr uint32_t kLengthBits = kSharedBit - 1;
  uintptr_t word_ = 0;
};

// Hands one text out to many records, as a reader does with each point's
// driver: every text given shares one block (a short text is copied, as
// it needs none). The holders are counted here while handing out, and
// handed to the block's count when the sharer goes, so giving costs no
// atomic operation. Not for use by more than one thread at a time; the
// texts given are ordinary texts, free to go anywhere.
class CGpsTextSharer {
public:
  explicit CGpsTextSharer(std::string_view text);
  CGpsTextSharer(CGpsTextSharer&& other) noexcept
      : block_(other.block_), given_(other.given_), short_(std::move(other.short_)) {
    other.block_ = nullptr;
    other.given_ = 0;
  }
  CGpsTextSharer(const CGpsTextSharer&) = delete;
  CGpsTextSharer& operator=(const CGpsTextSharer&) = delete;
  CGpsTextSharer& operator=(CGpsTextSharer&&) = delete;
  ~CGpsTextSharer();

  // `to` becomes the text.
  void Give(CGpsText& to) noexcept {
    if (block_ == nullptr) {
      to = short_;  // inline or empty: no memory to take
      return;
    }
    to.Release();
    to.word_ = reinterpret_cast<uintptr_t>(block_);
    ++given_;
  }

private:
  char* block_ = nullptr;  // the bytes of the shared block, or null for a short text
  int64_t given_ = 0;      // texts given since the count was last handed over
  CGpsText short_;         // the text when it needs no block
};

// While one lives on a thread, the shared texts that thread lets go are
// counted here per block and handed to the blocks' counts when it goes, so
// freeing the points of a long list costs no atomic operation each. Texts
// not shared go as ever. A batch made while another lives on the thread
// does nothing.
class CGpsTextReleaseBatch {
public:
  CGpsTextReleaseBatch() noexcept;
  CGpsTextReleaseBatch(const CGpsTextReleaseBatch&) = delete;
  CGpsTextReleaseBatch& operator=(const CGpsTextReleaseBatch&) = delete;
  ~CGpsTextReleaseBatch();

private:
  friend class CGpsText;

  // Counts one holder of the shared block whose bytes these are as gone.
  void Let(const char* bytes) noexcept;
  void HandOver() noexcept;

  static constexpr size_t kBlocks = 32;  // more than a fleet has drivers on most days
  const char* blocks_[kBlocks] = {};
  int64_t gone_[kBlocks] = {};
  size_t used_ = 0;
  size_t last_ = 0;  // the entry let last: a driver's points come in runs
  bool active_ = false;
};

std::ostream& operator<<(std::ostream& out, const CGpsText& text);
