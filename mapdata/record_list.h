#pragma once
// A list of records that owns them. Records a reader makes come from blocks
// of many records each (one allocation per block instead of one per record,
// which dominates reading a list of a million places); records made one at a
// time elsewhere can still be handed over. Indexing gives the record's
// pointer, so callers read `list[i]->Name` as with a list of owning pointers.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_memory.h"

template <typename T>
class CRecordList {
public:
  CRecordList() = default;
  // The list moved from is left empty, ready to be filled again.
  CRecordList(CRecordList&& other) noexcept { TakeFrom(other); }
  CRecordList& operator=(CRecordList&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
  }
  CRecordList(const CRecordList&) = delete;
  CRecordList& operator=(const CRecordList&) = delete;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](std::size_t i) { return items_[i]; }
  const T* operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.cbegin(); }
  auto end() const { return items_.cend(); }

  // Names what the list holds now: it changes whenever records are added,
  // the list is cleared or another list is moved in, and no two contents
  // share one. Changing a record through operator[] keeps it. Lets an index
  // made from the list tell whether it still fits.
  uint64_t Stamp() {
    if (stamp_ == 0) stamp_ = NextStamp();
    return stamp_;
  }

  // Takes over a record made on its own.
  void push_back(std::unique_ptr<T> record) {
    RoomForOneMore();
    stamp_ = 0;
    singles_.push_back(std::move(record));
    items_.push_back(singles_.back().get());
  }

  // A new default record at the end of the list, from the current block.
  // Throws std::bad_alloc like push_back; the list is unchanged then.
  T& Emplace() {
    RoomForOneMore();
    if (used_ == capacity_) {
      const std::size_t next = std::min<std::size_t>(capacity_ == 0 ? kFirstBlock : capacity_ * 2, kLargestBlock);
      blocks_.emplace_back(next);
      capacity_ = next;
      used_ = 0;
    }
    T* record = blocks_.back().At(used_);
    ++used_;
    stamp_ = 0;
    items_.push_back(record);
    return *record;
  }

  // Room for `more` further records in the pointer list and the blocks, so
  // that a reader which knows its count appends without growing anything.
  // Throws std::bad_alloc like push_back; the list is unchanged then.
  void reserve(std::size_t more) {
    items_.reserve(items_.size() + more);
    if (more <= capacity_ - used_) return;
    blocks_.emplace_back(more);
    capacity_ = more;
    used_ = 0;
  }

  // Deletes every record.
  void clear() {
    items_.clear();
    items_.shrink_to_fit();
    blocks_.clear();
    singles_.clear();
    capacity_ = used_ = 0;
    stamp_ = 0;
  }

private:
  static uint64_t NextStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  void TakeFrom(CRecordList& other) noexcept {
    items_ = std::move(other.items_);
    blocks_ = std::move(other.blocks_);
    singles_ = std::move(other.singles_);
    capacity_ = std::exchange(other.capacity_, 0);
    used_ = std::exchange(other.used_, 0);
    stamp_ = std::exchange(other.stamp_, 0);
    other.items_.clear();
    other.blocks_.clear();
    other.singles_.clear();
  }

  // Grows the pointer list ahead, so that appending after an allocation
  // that succeeded cannot fail.
  void RoomForOneMore() {
    if (items_.size() == items_.capacity()) items_.reserve(std::max<std::size_t>(16, items_.capacity() * 2));
  }

  static constexpr std::size_t kFirstBlock = 64;  // [records]
  // Blocks grow to about 4 MiB.
  static constexpr std::size_t kLargestBlock = std::max<std::size_t>(kFirstBlock, (std::size_t{4} << 20) / sizeof(T));
  static constexpr std::size_t kLargeBytes = std::size_t{1} << 20;  // from here on: platform::AllocateLarge

  // Records made in place in one allocation; all of them live as long as
  // the block, whether handed out or not.
  class Block {
  public:
    explicit Block(std::size_t count) : bytes_(count * sizeof(T)), large_(bytes_ >= kLargeBytes) {
      void* memory = large_ ? platform::AllocateLarge(bytes_) : ::operator new (bytes_, std::align_val_t{alignof(T)});
      if (memory == nullptr) throw std::bad_alloc();
      records_ = static_cast<T*>(memory);
      try {
        for (; count_ < count; ++count_) new (records_ + count_) T();
      } catch (...) {
        Release();
        throw;
      }
    }
    Block(Block&& other) noexcept
        : records_(std::exchange(other.records_, nullptr)),
          count_(std::exchange(other.count_, 0)),
          bytes_(std::exchange(other.bytes_, 0)),
          large_(other.large_) {}
    Block& operator=(Block&&) = delete;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { Release(); }

    T* At(std::size_t i) { return records_ + i; }

  private:
    void Release() {
      if (records_ == nullptr) return;
      for (std::size_t i = 0; i < count_; ++i) records_[i].~T();
      if (large_) {
        platform::FreeLarge(records_, bytes_);
      } else {
        ::operator delete (records_, std::align_val_t{alignof(T)});
      }
      records_ = nullptr;
    }

    T* records_ = nullptr;
    std::size_t count_ = 0;  // records made
    std::size_t bytes_ = 0;
    bool large_ = false;
  };

  std::vector<T*> items_;  // list order; each points into a block or a single
  std::vector<Block> blocks_;
  std::vector<std::unique_ptr<T>> singles_;
  std::size_t capacity_ = 0;  // records in the last block
  std::size_t used_ = 0;      // records of the last block handed out
  uint64_t stamp_ = 0;        // 0: not named since the last change
};
