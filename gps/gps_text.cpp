#include "gps/gps_text.h"

#include "gps/gps_memory.h"

#include <atomic>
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
  // Texts of 2 GiB and more do not fit the length field.
  if (text.size() > kLengthBits) throw std::bad_alloc();
  // The new block first: the text may be a view of this one's bytes.
  auto* length = static_cast<uint32_t*>(gps_memory::Allocate(sizeof(uint32_t) + text.size() + 1));
  *length = static_cast<uint32_t>(text.size());
  char* bytes = reinterpret_cast<char*>(length + 1);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  Release();
  word_ = reinterpret_cast<uintptr_t>(bytes);
}

namespace {

// While a sharer hands a block out, the block's count holds this reserve
// besides its holders, so no holder that goes meanwhile can bring it to
// zero; the sharer takes back what it did not give when it goes.
constexpr int64_t kShareReserve = int64_t{1} << 40;
constexpr size_t kSharedHeader = sizeof(int64_t) + sizeof(uint32_t);

std::atomic<int64_t>& HoldersOf(const char* bytes) {
  return *std::launder(reinterpret_cast<std::atomic<int64_t>*>(const_cast<char*>(bytes) - kSharedHeader));
}

// Trivial, so using it costs no guard.
thread_local CGpsTextReleaseBatch* tBatch = nullptr;

void LetGoHolders(const char* bytes, int64_t count) noexcept {
  if (HoldersOf(bytes).fetch_sub(count, std::memory_order_acq_rel) == count) {
    gps_memory::Free(const_cast<char*>(bytes) - kSharedHeader);
  }
}

}  // namespace

void CGpsText::CopyFrom(const CGpsText& other) {
  if (other.IsShared()) {
    HoldersOf(reinterpret_cast<const char*>(other.word_)).fetch_add(1, std::memory_order_relaxed);
    Release();
    word_ = other.word_;
    return;
  }
  Assign(other.view());
}

void CGpsText::ReleaseBlock() noexcept {
  const char* bytes = reinterpret_cast<const char*>(word_);
  if (IsShared()) {
    if (tBatch != nullptr) {
      tBatch->Let(bytes);
    } else {
      LetGoHolders(bytes, 1);
    }
  } else {
    gps_memory::Free(const_cast<char*>(bytes) - sizeof(uint32_t));
  }
}

CGpsTextSharer::CGpsTextSharer(std::string_view text) {
  if (text.size() <= CGpsText::kInlineBytes) {
    short_ = text;
    return;
  }
  if (text.size() > CGpsText::kLengthBits) throw std::bad_alloc();
  auto* block = static_cast<char*>(gps_memory::Allocate(kSharedHeader + text.size() + 1));
  new (block) std::atomic<int64_t>(kShareReserve);
  const uint32_t length = static_cast<uint32_t>(text.size()) | CGpsText::kSharedBit;
  std::memcpy(block + sizeof(int64_t), &length, sizeof length);
  block_ = block + kSharedHeader;
  std::memcpy(block_, text.data(), text.size());
  block_[text.size()] = '\0';
}

CGpsTextSharer::~CGpsTextSharer() {
  if (block_ == nullptr) return;
  // The reserve back, less the texts given, which now count one each.
  CGpsText last;
  last.word_ = reinterpret_cast<uintptr_t>(block_);
  HoldersOf(block_).fetch_sub(kShareReserve - given_ - 1, std::memory_order_acq_rel);
  // `last` holds the one count left beyond the texts given, and lets it go.
}

CGpsTextReleaseBatch::CGpsTextReleaseBatch() noexcept {
  if (tBatch != nullptr) return;
  tBatch = this;
  active_ = true;
}

CGpsTextReleaseBatch::~CGpsTextReleaseBatch() {
  if (!active_) return;
  HandOver();
  tBatch = nullptr;
}

void CGpsTextReleaseBatch::Let(const char* bytes) noexcept {
  if (used_ > 0 && blocks_[last_] == bytes) {
    ++gone_[last_];
    return;
  }
  for (size_t i = 0; i < used_; ++i) {
    if (blocks_[i] == bytes) {
      ++gone_[i];
      last_ = i;
      return;
    }
  }
  if (used_ == kBlocks) HandOver();
  blocks_[used_] = bytes;
  gone_[used_] = 1;
  last_ = used_++;
}

void CGpsTextReleaseBatch::HandOver() noexcept {
  for (size_t i = 0; i < used_; ++i) LetGoHolders(blocks_[i], gone_[i]);
  used_ = 0;
  last_ = 0;
}

std::ostream& operator<<(std::ostream& out, const CGpsText& text) { return out << text.view(); }
