#include "mapdata/map_loader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>

#include "mapdata/diagnostics.h"
#include "mapdata/map_folder.h"
#include "mapdata/memory_report.h"
#include "mapdata/object_index.h"
#include "mapdata/shapefile.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxLat = 900000000;   // degrees × 10^7
constexpr int64_t kMaxLon = 1800000000;  // degrees × 10^7
constexpr int64_t kPartsListEntry = 8;   // [bytes] MinLon, MaxLon
constexpr int64_t kFitLimit = int64_t{1} << 61;

// Size of a file in bytes, or -1 when it cannot be opened (a folder counts as
// missing: it is no file to load).
int64_t FileSize(const std::string& path) {
  if (path.empty() || platform::IsFolder(path)) return -1;
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return -1;
  return file.Size();
}

int64_t SizeOrZero(int64_t size) { return size < 0 ? 0 : size; }

// What is left of the budget when n bytes are taken; held at INT64_MIN rather
// than overflowing, as part sizes are taken without any test.
int64_t Deduct(int64_t budget, int64_t n) {
  if (n > 0 && budget < kInt64Min + n) return kInt64Min;
  return budget - n;
}

// budget − reserve ≥ n, without overflow for any budget (n is 0 to 2^62).
bool BudgetAllows(int64_t budget, int64_t n) {
  if (budget < kInt64Min + kLoadReserve) return false;
  return budget - kLoadReserve >= n;
}

// An uninitialised byte buffer (the reader zeroes what the file leaves
// unfilled), or null when it cannot be had. A request beyond the largest
// loaded file plus one counts as failed: only part sizes are not capped
// before, and a damaged part file of absurd size must not make the loader
// read for hours.
std::unique_ptr<uint8_t[]> Allocate(int64_t bytes) {
  if (bytes <= 0 || bytes > kLargestLoadedFile + 1) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)]);
}

// Reads an open file from its start into buffer, at most `expected` bytes, in
// requests of at most kReadChunk bytes, until a read brings nothing. The rest
// of the buffer (bufferSize >= expected) is zeroed, so a short or unreadable
// file leaves no uninitialised bytes behind.
void ReadOpenFileInto(const platform::ReadOnlyFile& file, uint8_t* buffer, int64_t bufferSize, int64_t expected) {
  if (buffer == nullptr) return;
  int64_t done = 0;
  while (file.IsOpen() && done < expected) {
    const int64_t request = std::min(kReadChunk, expected - done);
    const int64_t got = file.ReadAt(done, buffer + done, request);
    if (got <= 0) break;
    done += got;
  }
  if (done < bufferSize) std::memset(buffer + done, 0, static_cast<std::size_t>(bufferSize - done));
}

void ReadWholeFileInto(const std::string& path, uint8_t* buffer, int64_t bufferSize, int64_t expected) {
  platform::ReadOnlyFile file;
  if (!platform::IsFolder(path)) file.Open(path);
  ReadOpenFileInto(file, buffer, bufferSize, expected);
}

// Lists the parts of a split index, without buffers. False when the parts
// list cannot be opened (the index is not split); true otherwise, even when
// the list names no part.
bool BuildPartsList(MapLayerData& layer) {
  layer.IndexParts.clear();
  const std::string listPath = layer.IndexFile.empty() ? std::string() : layer.IndexFile + "p";
  platform::ReadOnlyFile list;
  if (listPath.empty() || platform::IsFolder(listPath) || !list.Open(listPath)) return false;

  const int64_t count = std::min(SizeOrZero(list.Size()) / kPartsListEntry, kMaxListedParts);
  std::vector<uint8_t> entries(static_cast<std::size_t>(count * kPartsListEntry), 0);
  // A list shorter than its size promised leaves zero bands, as a short read does.
  ReadOpenFileInto(list, entries.data(), static_cast<int64_t>(entries.size()), static_cast<int64_t>(entries.size()));
  for (int64_t i = 0; i < count; ++i) {
    auto part = std::make_unique<COSMThreadObj>();
    part->PartPath = IndexPartFileOf(layer.IndexFile, i);
    part->PartSize = SizeOrZero(FileSize(part->PartPath));
    part->MinLon = platform::LoadLeI32(&entries[static_cast<std::size_t>(i * kPartsListEntry)]);
    part->MaxLon = platform::LoadLeI32(&entries[static_cast<std::size_t>(i * kPartsListEntry + 4)]);
    layer.IndexParts.push_back(std::move(part));
  }
  return true;
}

// Gives every nameable part a buffer one byte larger than its file. On the
// first failure all part buffers are dropped again and false is returned.
bool AllocatePartBuffers(MapLayerData& layer) {
  for (auto& part : layer.IndexParts) {
    // A part whose name cannot be formed has no file to hold.
    if (part->PartPath.empty()) continue;
    if (part->PartSize <= kLargestLoadedFile) part->PartBuffer = Allocate(part->PartSize + 1);
    if (part->PartBuffer == nullptr) {
      for (auto& other : layer.IndexParts) other->PartBuffer.reset();
      return false;
    }
  }
  return true;
}

void ReadPartFiles(MapLayerData& layer) {
  for (auto& part : layer.IndexParts) {
    if (part->PartBuffer == nullptr) continue;  // stays on disk
    ReadWholeFileInto(part->PartPath, part->PartBuffer.get(), part->PartSize + 1, part->PartSize);
    part->PartBlocks = SummariseIndexBlocks(part->PartBuffer.get(), part->PartSize);
  }
}

void Count(std::atomic<int32_t>& progressDone2) { progressDone2.fetch_add(1, std::memory_order_relaxed); }

// Data and index of object layers, while both fit. Returns the budget left.
int64_t LoadObjectsWithIndex(const std::vector<MapLayerData*>& layers, int64_t budget,
                             std::atomic<int32_t>& progressDone2) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    MapLayerData* layer = *it;
    if (layer == nullptr || layer->Kind != kLayerObjects) continue;

    const int64_t dataFile = FileSize(layer->ObjectsFile);
    const bool split = BuildPartsList(*layer);
    const int64_t indexFile = split ? 0 : FileSize(layer->IndexFile);
    int64_t dataSize = SizeOrZero(dataFile);
    int64_t indexSize = SizeOrZero(indexFile);
    if (dataFile < 0 || (!split && indexFile < 0) || dataSize > kLargestLoadedFile || indexSize > kLargestLoadedFile) {
      dataSize = 0;
      indexSize = 0;
    }

    // The layer keeps its parts list; it and all layers before it wait for the index pass.
    if (!BudgetAllows(budget, dataSize + indexSize)) break;
    budget = Deduct(budget, dataSize + indexSize);
    // Parts are taken from the budget without being tested against it.
    for (const auto& part : layer->IndexParts) budget = Deduct(budget, part->PartSize);

    const bool hasParts = !layer->IndexParts.empty();
    if (dataSize == 0 || (indexSize == 0 && !hasParts)) continue;

    layer->DataSize = dataSize;
    layer->IndexSize = indexSize;
    layer->DataBuffer = Allocate(dataSize);
    // Allocation stops at the first failure, as if the whole step had been abandoned.
    if (layer->DataBuffer != nullptr) {
      if (!hasParts) {
        layer->IndexBuffer = Allocate(indexSize);
      } else {
        AllocatePartBuffers(*layer);
      }
    }
    if (layer->DataBuffer == nullptr || (!hasParts && layer->IndexBuffer == nullptr)) {
      layer->DataBuffer.reset();
      layer->IndexBuffer.reset();
      layer->DataSize = 0;
      layer->IndexSize = 0;
      continue;
    }

    ReadWholeFileInto(layer->ObjectsFile, layer->DataBuffer.get(), dataSize, dataSize);
    if (!hasParts) {
      ReadWholeFileInto(layer->IndexFile, layer->IndexBuffer.get(), indexSize, indexSize);
      layer->IndexBlocks = SummariseIndexBlocks(layer->IndexBuffer.get(), indexSize);
    } else {
      ReadPartFiles(*layer);
    }
    Count(progressDone2);
  }
  return budget;
}

// Shapefiles, while they fit. Returns the budget left.
int64_t LoadShapeFiles(const std::vector<MapLayerData*>& layers, int64_t budget, std::atomic<int32_t>& progressDone2) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    MapLayerData* layer = *it;
    if (layer == nullptr || layer->Kind != kLayerShapes) continue;

    int64_t size = SizeOrZero(FileSize(layer->ShapeFile));
    if (size > kLargestLoadedFile) size = 0;
    if (!BudgetAllows(budget, size)) break;
    budget = Deduct(budget, size);
    if (size == 0) continue;

    layer->DataSize = size;
    layer->IndexSize = 0;
    layer->IndexBuffer.reset();
    layer->DataBuffer = Allocate(size);
    layer->ShapeRecords.reset();
    if (layer->DataBuffer == nullptr) {
      layer->DataSize = 0;
      break;
    }
    ReadWholeFileInto(layer->ShapeFile, layer->DataBuffer.get(), size, size);
    // Each drawing then tests the records' boxes from this list instead of
    // the records spread over the whole buffer. Without memory for it, the
    // drawing walks the buffer as it is.
    try {
      layer->ShapeRecords = ListLayerShapeRecords(*layer);
    } catch (const std::bad_alloc&) {
      layer->ShapeRecords.reset();
    }
    Count(progressDone2);
  }
  return budget;
}

// Indexes alone for the object layers still without one; their data stays on
// disk. Returns the budget left.
int64_t LoadIndexesOnly(const std::vector<MapLayerData*>& layers, int64_t budget, std::atomic<int32_t>& progressDone2) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    MapLayerData* layer = *it;
    if (layer == nullptr || layer->Kind != kLayerObjects) continue;
    if (layer->IndexBuffer != nullptr || !layer->IndexParts.empty()) continue;

    const bool split = BuildPartsList(*layer);
    int64_t indexSize = split ? 0 : SizeOrZero(FileSize(layer->IndexFile));
    if (indexSize > kLargestLoadedFile) indexSize = 0;
    if (!BudgetAllows(budget, indexSize)) break;
    // Part sizes are not taken from the budget here.
    budget = Deduct(budget, indexSize);
    const bool hasParts = !layer->IndexParts.empty();
    if (indexSize == 0 && !hasParts) continue;

    layer->IndexSize = indexSize;
    if (!hasParts) {
      layer->IndexBuffer = Allocate(indexSize);
      if (layer->IndexBuffer == nullptr) {
        layer->IndexSize = 0;
        continue;
      }
      ReadWholeFileInto(layer->IndexFile, layer->IndexBuffer.get(), indexSize, indexSize);
      layer->IndexBlocks = SummariseIndexBlocks(layer->IndexBuffer.get(), indexSize);
    } else {
      // After a failure the parts stay listed without buffers and are read from disk.
      AllocatePartBuffers(*layer);
      ReadPartFiles(*layer);
    }
    Count(progressDone2);
  }
  return budget;
}

}  // namespace

int LoadMapObjects(const std::vector<MapLayerData*>& layers, int32_t progressTotal, std::atomic<int32_t>& progressDone2,
                   std::atomic<int32_t>& progressTotal2) {
  progressTotal2.store(progressTotal + 10, std::memory_order_relaxed);
  progressDone2.store(0, std::memory_order_relaxed);

  try {
    int64_t budget = 0;
    ReportMemoryStatus(budget);
    // The passes share one budget, measured once: later passes use what is left.
    budget = LoadObjectsWithIndex(layers, budget, progressDone2);
    budget = LoadShapeFiles(layers, budget, progressDone2);
    LoadIndexesOnly(layers, budget, progressDone2);
  } catch (const std::exception&) {
    // Only the report, names and list entries allocate with exceptions;
    // running out there ends loading with what is in memory so far.
    DebugLine("map files not loaded to the end: out of memory");
    return -1;
  }
  return 0;
}

bool ReadBoundsFile(const std::string& markerPath, PlainRect64& bounds) {
  if (markerPath.empty()) return false;
  std::string path;
  try {
    path = MapFileSet(markerPath).BoundsFile();
  } catch (const std::exception&) {
    return false;  // no memory for the name: as if there were no file
  }
  platform::ReadOnlyFile file;
  if (!platform::PathExists(path) || !file.Open(path)) return false;

  int64_t values[4] = {};
  int64_t offset = 0;
  for (int64_t& value : values) {
    // Bytes not read stay 0, so a read of 1 to 3 bytes yields their value alone.
    uint8_t bytes[4] = {};
    const int64_t got = file.ReadAt(offset, bytes, sizeof bytes);
    if (got <= 0) return false;
    offset += got;
    value = platform::LoadLeI32(bytes);
  }
  bounds.MinLat = values[0];
  bounds.MinLon = values[1];
  bounds.MaxLat = values[2];
  bounds.MaxLon = values[3];
  return true;
}

PlainRect64 FitViewToBounds(const PlainRect64& bounds) {
  // Bounds come from 32-bit values; holding any input within ±2^61 keeps
  // every step below overflow.
  const int64_t minLat = std::clamp(bounds.MinLat, -kFitLimit, kFitLimit);
  const int64_t maxLat = std::clamp(bounds.MaxLat, -kFitLimit, kFitLimit);
  const int64_t minLon = std::clamp(bounds.MinLon, -kFitLimit, kFitLimit);
  const int64_t maxLon = std::clamp(bounds.MaxLon, -kFitLimit, kFitLimit);

  const int64_t latMargin = (maxLat - minLat) / 5;
  const int64_t lonMargin = (maxLon - minLon) / 5;
  PlainRect64 view;
  view.MinLat = std::max(minLat - latMargin, -kMaxLat);
  view.MaxLat = std::min(maxLat + latMargin, kMaxLat);
  view.MinLon = std::max(minLon - lonMargin, -kMaxLon);
  view.MaxLon = std::min(maxLon + lonMargin, kMaxLon);
  return view;
}
