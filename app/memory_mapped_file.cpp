/*
 * Holds one named shared memory block and a view of it. The block is first created or opened, then
 * mapped; until both are done, Write and Read return without copying. Close drops the view before
 * the block it belongs to.
 */
#include "app/memory_mapped_file.h"

#include <cstring>

CMemoryMappedFile::~CMemoryMappedFile() { Close(); }

int CMemoryMappedFile::Create() {
  Close();
  if (Size <= 0) return -1;
  return Block.Create(Name, static_cast<size_t>(Size)) ? 0 : -1;
}

int CMemoryMappedFile::Open() {
  Close();
  return Block.Open(Name) ? 0 : -1;
}

int CMemoryMappedFile::MapView() {
  UnmapView();
  if (!Block.IsHeld() || Size <= 0) return -1;
  ViewAddress = Block.Map(static_cast<size_t>(Size));
  ViewSize = ViewAddress != nullptr ? Size : 0;
  return ViewAddress != nullptr ? 0 : -1;
}

void CMemoryMappedFile::UnmapView() {
  if (Block.IsHeld() && ViewAddress != nullptr) Block.Unmap();
  ViewAddress = nullptr;
  ViewSize = 0;
}

void CMemoryMappedFile::Close() {
  UnmapView();
  Block.Close();
}

void CMemoryMappedFile::Write(const void* source, int32_t count) {
  if (!Block.IsHeld() || ViewAddress == nullptr || source == nullptr || count <= 0) return;
  // Bounded by the mapped length, since Size may have changed after mapping: 5000 bytes offered to
  // a 4096-byte view copy 4096.
  std::memcpy(ViewAddress, source, static_cast<size_t>(count < ViewSize ? count : ViewSize));
}

void CMemoryMappedFile::Read(void* target, int32_t& count) const {
  if (!Block.IsHeld() || ViewAddress == nullptr || target == nullptr || count < ViewSize) return;
  std::memcpy(target, ViewAddress, static_cast<size_t>(ViewSize));
  count = ViewSize;
}
