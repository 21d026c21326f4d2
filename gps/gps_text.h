#pragma once
// The text of a GPS record (time stamp, driver, odometer, location fields):
// raw 8-bit bytes in one pointer's room. An empty text holds no memory, one
// of up to 6 bytes (an odometer reading, a flag) sits in that room itself,
// and any other holds one block [length][bytes][0] from the GPS record
// memory, so a million records read from a file cost no heap allocation per
// text.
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
  CGpsText(const CGpsText& other) { Assign(other.view()); }
  CGpsText(CGpsText&& other) noexcept : word_(other.word_) { other.word_ = 0; }
  ~CGpsText() { Release(); }

  CGpsText& operator=(const CGpsText& other) {
    if (this != &other) Assign(other.view());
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
    return word_ != 0 ? reinterpret_cast<const uint32_t*>(word_)[-1] : 0;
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
  void Assign(std::string_view text);
  void Release() noexcept;

  // 0 when empty. With bit 0 set, the text itself: its first byte (the
  // lowest address) holds length × 2 + 1, the others the bytes and a zero.
  // Otherwise the address of the bytes, zero-terminated, of a block that
  // starts 4 bytes before them with the length (uint32); blocks are 8-byte
  // aligned, so such an address has bit 0 clear.
  static constexpr uintptr_t kInline = 1;
  static constexpr size_t kInlineBytes = sizeof(uintptr_t) - 2;
  uintptr_t word_ = 0;
};

std::ostream& operator<<(std::ostream& out, const CGpsText& text);
