#include "app/single_instance.h"

#include "app/memory_mapped_file.h"
#include "platform/file_io.h"
#include "platform/instance_channel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

std::string InstanceNameFor(const std::string& programPath) {
  std::string name = programPath;
  std::replace(name.begin(), name.end(), '\\', '/');
  return platform::InstanceName(name);
}

void HandOffToRunningInstance(const std::string& instanceName, const CParams& params) {
  // No running window answered: the path is not passed on.
  if (!platform::SendInstanceMessage(instanceName, kActivateMessage, kHandOffTimeoutMs)) return;

  auto item = std::find_if(params.Items.begin(), params.Items.end(), [](const tagParam& p) { return p.Type == 1; });
  if (item == params.Items.end()) return;
  // The running instance has its own current folder: a relative path would
  // name another file there.
  const std::string path = platform::AbsolutePath(item->Value);
  if (path.size() >= static_cast<size_t>(kHandOffBlockSize)) return;

  CMemoryMappedFile block;
  block.SetName(kHandOffBlockName);
  block.SetSize(kHandOffBlockSize);
  block.Create();
  block.MapView();

  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kHandOffBlockSize]());
  if (!buffer) return;
  std::memcpy(buffer.get(), path.data(), path.size());
  block.Write(buffer.get(), kHandOffBlockSize);
  buffer.reset();

  // The receiver reads the block while we wait; only then is it released.
  platform::SendInstanceMessage(instanceName, kOpenGpsMessage, kHandOffTimeoutMs);
  block.UnmapView();
  block.Close();
}

bool ReadHandOffBlock(std::string& path) {
  path.clear();
  CMemoryMappedFile block;
  block.SetName(kHandOffBlockName);
  block.SetSize(kHandOffBlockSize);
  if (block.Open() != 0 || block.MapView() != 0) return false;

  char buffer[kHandOffBlockSize];
  int32_t count = sizeof buffer;
  block.Read(buffer, count);
  block.UnmapView();
  block.Close();
  if (count != kHandOffBlockSize) return false;
  path.assign(buffer, strnlen(buffer, sizeof buffer));
  return true;
}
