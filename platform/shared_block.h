#pragma once
// A named block of shared memory, reachable only by processes of this user.
//
// The block is a file of the given name in the user's private runtime folder,
// mapped shared. The creator removes the name again when it closes the block;
// a process that opened it keeps its mapping until it unmaps. Creators of the
// same name take turns: a second creator waits until the first has closed.

#include <cstddef>
#include <string>

namespace platform {

class SharedBlock {
public:
  SharedBlock() = default;
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // Closes a block held before, then creates the named block with at least
  // size bytes. False when the name is not a plain file name or the block
  // cannot be made.
  bool Create(const std::string& name, size_t size);

  // Closes a block held before, then opens an existing block of this user.
  bool Open(const std::string& name);

  bool IsHeld() const { return fd_ >= 0; }

  // Maps size bytes read/write; null when no block is held or the block is
  // smaller than size. A view mapped before is unmapped first.
  void* Map(size_t size);
  void Unmap();

  // Unmaps, removes the name if this object created it, and releases the block.
  void Close();

private:
  int fd_ = -1;
  bool created_ = false;
  std::string path_;
  void* view_ = nullptr;
  size_t viewSize_ = 0;
};

}  // namespace platform
