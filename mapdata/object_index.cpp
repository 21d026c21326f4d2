#include "mapdata/object_index.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "mapdata/map_folder.h"

namespace {

// The read buffer of a scan: one index chunk (65,536 records plus
// one byte), allocated on first use and only as large as the largest chunk
// read so far needs, so that small indexes and parts do not cost 2.6 MB.
struct ChunkBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  int64_t capacity = 0;

  bool Reserve(int64_t chunkBytes) {
    if (capacity >= chunkBytes) return true;
    bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(chunkBytes) + 1]);
    capacity = bytes ? chunkBytes : 0;
    return bytes != nullptr;
  }
};

// Scans one source of size bytes from position 0 (the inner step of
// ForEachIndexRecord). With memory set the chunks are windows into memory, which holds
// memorySize bytes and is never read past them: where it ends, the source ends,
// as a read of 0 bytes ends a file. Otherwise the chunks are read from file
// into chunk, which is kept for the whole scan.
void ScanSource(int64_t size, const uint8_t* memory, int64_t memorySize, const platform::ReadOnlyFile* file,
                ChunkBuffer& chunk, IndexChunkSink sink, void* context) {
  int64_t position = 0;
  while (position < size) {
    const int64_t want = std::min(size - position, kIndexChunkBytes);
    const uint8_t* bytes = nullptr;
    int64_t got = 0;
    if (memory != nullptr) {
      got = std::min(want, memorySize - position);
      bytes = memory + position;
    } else {
      if (!chunk.Reserve(want)) return;
      got = file->ReadAt(position, chunk.bytes.get(), want);
      bytes = chunk.bytes.get();
    }
    if (got <= 0) return;
    position += got;
    const int64_t count = got / kIndexRecordSize;  // a remainder is ignored
    if (count > 0) sink(context, bytes, count);
  }
}

// True when the block's box meets the query (clamped), compared as
// IndexRecordMeetsQuery compares a record: a block that holds a record
// meeting the query always meets it.
bool BlockMeetsQuery(const IndexBlockBox& box, const IndexQuery& clamped) {
  return clamped.MaxLon >= box.MinLon && box.MaxLon >= clamped.MinLon && clamped.MaxLat >= box.MinLat &&
         box.MaxLat >= clamped.MinLat;
}

// ScanSource for an in-memory source with block boxes: the whole records of
// the first min(size, memorySize) bytes, handed on in runs of meeting blocks
// of at most kIndexChunkRecords records. False, having handed on nothing, when
// the boxes do not fit the buffer.
bool ScanBlocks(int64_t size, const uint8_t* memory, int64_t memorySize, const std::vector<IndexBlockBox>& blocks,
                const IndexQuery& query, IndexChunkSink sink, void* context) {
  const int64_t bufferRecords = std::max<int64_t>(memorySize, 0) / kIndexRecordSize;
  if (blocks.empty() ||
      static_cast<int64_t>(blocks.size()) != (bufferRecords + kIndexBlockRecords - 1) / kIndexBlockRecords) {
    return false;
  }
  const int64_t records = std::max<int64_t>(std::min(size, memorySize), 0) / kIndexRecordSize;
  const IndexQuery clamped = ClampIndexQuery(query);
  int64_t runStart = 0;
  int64_t runEnd = 0;  // records [runStart, runEnd) wait to be handed on
  auto flush = [&] {
    for (int64_t at = runStart; at < runEnd; at += kIndexChunkRecords) {
      sink(context, memory + at * kIndexRecordSize, std::min(kIndexChunkRecords, runEnd - at));
    }
  };
  for (int64_t first = 0; first < records; first += kIndexBlockRecords) {
    if (!BlockMeetsQuery(blocks[static_cast<size_t>(first / kIndexBlockRecords)], clamped)) continue;
    const int64_t last = std::min(first + kIndexBlockRecords, records);
    if (first != runEnd) {
      flush();
      runStart = first;
    }
    runEnd = last;
  }
  flush();
  return true;
}

bool PartMeetsQuery(const COSMThreadObj& part, const IndexQuery& query) {
  return part.MinLon <= query.MaxLon && part.MaxLon >= query.MinLon;
}

}  // namespace

void ForEachIndexChunk(const MapLayerData& layer, const IndexQuery& query, IndexChunkSink sink, void* context) {
  platform::ReadOnlyFile indexFile;
  const bool indexOpen = indexFile.Open(layer.IndexFile);
  {
    // The data file only has to be there; the scan itself reads nothing of it.
    platform::ReadOnlyFile dataFile;
    if (!dataFile.Open(layer.ObjectsFile)) return;
  }
  if (!indexOpen && layer.IndexParts.empty()) return;

  ChunkBuffer chunk;
  if (!layer.IndexParts.empty()) {
    for (const auto& part : layer.IndexParts) {
      if (!part || !PartMeetsQuery(*part, query)) continue;
      if (part->PartBuffer) {
        if (ScanBlocks(part->PartSize, part->PartBuffer.get(), part->PartSize, part->PartBlocks, query, sink,
                       context)) {
          continue;
        }
        ScanSource(part->PartSize, part->PartBuffer.get(), part->PartSize, nullptr, chunk, sink, context);
      } else {
        platform::ReadOnlyFile partFile;
        if (!partFile.Open(part->PartPath)) continue;  // every read returns 0 bytes
        ScanSource(part->PartSize, nullptr, 0, &partFile, chunk, sink, context);
      }
    }
    return;
  }

  // Without parts the size scanned is the size of the index file on disk, even
  // when the index is in memory.
  const int64_t size = indexFile.Size();
  if (layer.IndexBuffer) {
    if (ScanBlocks(size, layer.IndexBuffer.get(), layer.IndexSize, layer.IndexBlocks, query, sink, context)) return;
    ScanSource(size, layer.IndexBuffer.get(), layer.IndexSize, nullptr, chunk, sink, context);
  } else {
    ScanSource(size, nullptr, 0, &indexFile, chunk, sink, context);
  }
}

std::vector<IndexBlockBox> SummariseIndexBlocks(const uint8_t* bytes, int64_t size) {
  std::vector<IndexBlockBox> blocks;
  const int64_t records = bytes == nullptr ? 0 : std::max<int64_t>(size, 0) / kIndexRecordSize;
  try {
    blocks.reserve(static_cast<size_t>((records + kIndexBlockRecords - 1) / kIndexBlockRecords));
  } catch (const std::bad_alloc&) {
    return {};  // no boxes: the scans read every record, as before
  }
  for (int64_t first = 0; first < records; first += kIndexBlockRecords) {
    const int64_t last = std::min(first + kIndexBlockRecords, records);
    IndexBlockBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int64_t i = first; i < last; ++i) {
      const uint8_t* record = bytes + i * kIndexRecordSize;
      box.MinLat = std::min(box.MinLat, platform::LoadLeI32(record + 16));
      box.MinLon = std::min(box.MinLon, platform::LoadLeI32(record + 20));
      box.MaxLat = std::max(box.MaxLat, platform::LoadLeI32(record + 24));
      box.MaxLon = std::max(box.MaxLon, platform::LoadLeI32(record + 28));
    }
    blocks.push_back(box);
  }
  return blocks;
}

bool ReadObjectRecord(const MapLayerData& layer, const platform::ReadOnlyFile& dataFile,
                      const ObjectIndexRecord& record, uint8_t* buffer, int64_t capacity) {
  const int64_t bytes = ObjectRecordBytes(record);
  if (buffer == nullptr || record.DataOffset < 0 || bytes > capacity) return false;
  if (layer.DataBuffer) {
    if (bytes > layer.DataSize || record.DataOffset > layer.DataSize - bytes) return false;
    std::memcpy(buffer, layer.DataBuffer.get() + record.DataOffset, static_cast<size_t>(bytes));
    return true;
  }
  if (record.DataOffset > std::numeric_limits<int64_t>::max() - bytes) return false;
  // A short read means the record does not lie wholly inside the file.
  return dataFile.ReadAt(record.DataOffset, buffer, bytes) == bytes;
}

bool ReadObjectRecord(const MapLayerData& layer, const ObjectIndexRecord& record, uint8_t* buffer, int64_t capacity) {
  platform::ReadOnlyFile dataFile;
  if (!layer.DataBuffer && !dataFile.Open(layer.ObjectsFile)) return false;
  return ReadObjectRecord(layer, dataFile, record, buffer, capacity);
}

std::string LookUpObjectName(const MapLayerData& layer, int64_t objectId) {
  const std::string namesPath = NamesFileFromObjectsFile(layer.ObjectsFile);
  const std::string indexPath = NamesIndexFromIndexFile(layer.IndexFile);
  if (!platform::PathExists(namesPath) || !platform::PathExists(indexPath)) return {};
  platform::ReadOnlyFile names;
  platform::ReadOnlyFile index;
  if (!names.Open(namesPath) || !index.Open(indexPath)) return {};

  const int64_t n = std::max<int64_t>(index.Size(), 0) / kNameIndexEntrySize;
  // Reads one 8-byte word of entry; false for an entry outside 0 to n - 1 or
  // a failed read, which ends the lookup with an empty name.
  auto readWord = [&](int64_t entry, int64_t offsetInEntry, int64_t& value) {
    uint8_t word[8];
    if (entry < 0 || entry >= n) return false;
    if (index.ReadAt(entry * kNameIndexEntrySize + offsetInEntry, word, 8) != 8) return false;
    value = platform::LoadLeI64(word);
    return true;
  };

  // Probe search first, then a walk from lower to upper: the order in which
  // duplicates and unsorted files are met is part of the result.
  int64_t found = -1;
  int64_t lower = 0;
  int64_t upper = n;
  int64_t step = n / 2;
  int64_t probe = step;
  while (step > 0) {
    int64_t key = 0;
    if (!readWord(probe, 0, key)) return {};
    if (key == objectId) {
      found = probe;
      break;
    }
    step /= 2;
    if (key > objectId) {
      upper = probe;
      probe -= step;
    } else {
      lower = probe;
      probe += step;
    }
  }
  if (found < 0) {
    const int64_t last = std::min(upper, n - 1);
    for (int64_t entry = lower; entry <= last; ++entry) {
      int64_t key = 0;
      if (!readWord(entry, 0, key)) return {};
      if (key == objectId) {
        found = entry;
        break;
      }
    }
  }
  if (found < 0) return {};

  int64_t nameOffset = 0;
  if (!readWord(found, 8, nameOffset)) return {};
  const int64_t namesSize = names.Size();
  if (namesSize < 0 || nameOffset < 0 || nameOffset > namesSize) return {};
  const int64_t length = std::min<int64_t>(namesSize - nameOffset, kNameLineLimit);

  // Zero-filled, one byte beyond the longest line: a short read leaves zeros,
  // and the text always ends at a zero byte at the latest.
  char text[kNameLineLimit + 1] = {};
  if (names.ReadAt(nameOffset, text, length) < 0) return {};

  // The line ends at the first CR or LF (or the zero byte after the text).
  // Fields are TAB-separated; the name is the field the seventh TAB ends.
  int tabs = 0;
  int64_t fieldStart = 0;
  for (int64_t i = 0; i < kNameLineLimit; ++i) {
    const char c = text[i];
    if (c == '\0' || c == '\r' || c == '\n') break;
    if (c != '\t') continue;
    if (++tabs == 7) return std::string(text + fieldStart, static_cast<size_t>(i - fieldStart));
    fieldStart = i + 1;
  }
  return {};
}
