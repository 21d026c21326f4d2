#pragma once
// A named block of shared memory of this user, for the GPS hand-off between
// instances.

#include "platform/shared_block.h"

#include <cstdint>
#include <string>

class CMemoryMappedFile {
public:
  CMemoryMappedFile() = default;
  virtual ~CMemoryMappedFile();
  CMemoryMappedFile(const CMemoryMappedFile&) = delete;
  CMemoryMappedFile& operator=(const CMemoryMappedFile&) = delete;

  void SetName(const std::string& name) { Name = name; }
  void SetSize(int32_t size) { Size = size; }

  int Create();   // a new block of Size bytes under Name (closes one held before)
  int Open();     // an existing block under Name (closes one held before)
  int MapView();  // maps Size bytes of the held block
  void UnmapView();
  void Close();

  // Copies count bytes (at most Size) from source to the start of the view;
  // does nothing without a mapped view.
  void Write(const void* source, int32_t count);

  // Copies Size bytes of the view into target and sets count to Size. On entry
  // count holds the capacity of target: a smaller target receives nothing, as
  // does a call without a mapped view; then count is left untouched.
  void Read(void* target, int32_t& count) const;

  bool IsHeld() const { return Block.IsHeld(); }
  void* View() const { return ViewAddress; }

  int32_t Size = 4096;  // [bytes]
  std::string Name = "MyFileMappingObject.bin";

private:
  platform::SharedBlock Block;
  void* ViewAddress = nullptr;
  int32_t ViewSize = 0;  // bytes mapped; Size may change after mapping
};
