#include "gps/gps_text.h"

#include "gps/gps_memory.h"

#include <bit>
#include <cstring>
#include <new>
#include <ostream>

// The inline form puts its length byte at the lowest address, which is the
// low byte of the word only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

void CGpsText::Assign(std::string_view text) {
  if (text.empty()) {
    Release();
    return;
  }
  if (text.size() <= kInlineBytes) {
    // Built aside first: the text may be a view of this one's bytes.
    uintptr_t word = 0;
    auto* raw = reinterpret_cast<unsigned char*>(&word);
    raw[0] = static_cast<unsigned char>(text.size() * 2 + 1);
    std::memcpy(raw + 1, text.data(), text.size());
    Release();
    word_ = word;
    return;
  }
  // Texts of 4 GiB and more do not fit the length field.
  if (text.size() >= UINT32_MAX) throw std::bad_alloc();
  // The new block first: the text may be a view of this one's bytes.
  auto* length = static_cast<uint32_t*>(gps_memory::Allocate(sizeof(uint32_t) + text.size() + 1));
  *length = static_cast<uint32_t>(text.size());
  char* bytes = reinterpret_cast<char*>(length + 1);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  Release();
  word_ = reinterpret_cast<uintptr_t>(bytes);
}

void CGpsText::Release() noexcept {
  if (word_ != 0 && (word_ & kInline) == 0) gps_memory::Free(reinterpret_cast<char*>(word_) - sizeof(uint32_t));
  word_ = 0;
}

std::ostream& operator<<(std::ostream& out, const CGpsText& text) { return out << text.view(); }
