// Fuzz target for the object index scan and the object record reader.
// The input becomes an index, a data file and up to three index
// parts; the layer is scanned once with everything on disk and once with
// everything in memory, and every accepted object is read from both. Both
// sources must give the same visits in the same order and the same objects,
// and so must the in-memory scan that skips runs of records by their boxes.
//
// Input layout (short inputs simply leave the rest empty):
//   byte 0      flags: bit 0 tame (point counts and data offsets made small,
//               so that object reads succeed), bit 1 world query, bits 2-3
//               number of parts, bit 4 in-memory index buffer shorter than
//               the file, bit 5 in-memory part buffers shorter than PartSize
//   bytes 1-4   index length, data length (16-bit little-endian each; each
//               length is taken modulo the bytes left + 1)
//   bytes 5-20  query: MinLat, MinLon, MaxLat, MaxLon (int32 each)
//   per part    MinLon, MaxLon (int32 each), length (16-bit, modulo as above)
//   then        index bytes, data bytes, part bytes, in that order
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/object_index.h"
#include "platform/file_io.h"
#include "tests/support/temp_folder.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  uint64_t Le(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{pos < size ? data[pos++] : uint8_t{0}} << (8 * i);
    return v;
  }
  // The next n % (bytes left + 1) bytes, so that any length splits the rest.
  std::string Bytes(size_t n) {
    n %= size - pos + 1;
    std::string out(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return out;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void Write(const std::string& path, const std::string& bytes) {
  platform::WriteFile file;
  Check(file.Create(path) && file.Write(bytes.data(), static_cast<int64_t>(bytes.size())));
}

std::unique_ptr<uint8_t[]> Copy(const std::string& bytes, size_t size) {
  auto buffer = std::make_unique<uint8_t[]>(size);  // exactly size bytes: ASan sees any overread
  std::memcpy(buffer.get(), bytes.data(), std::min(size, bytes.size()));
  return buffer;
}

// Point counts below 8 and data offsets within a few bytes of the data.
void Tame(std::string& index, size_t dataSize) {
  for (size_t at = 0; at + 40 <= index.size(); at += 40) {
    auto* r = reinterpret_cast<uint8_t*>(index.data() + at);
    r[8] &= 7;
    r[9] = r[10] = r[11] = 0;
    uint64_t offset = 0;
    std::memcpy(&offset, r + 32, 8);
    offset %= dataSize + 24;
    for (int i = 0; i < 8; ++i) r[32 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
}

bool SameRecord(const ObjectIndexRecord& a, const ObjectIndexRecord& b) {
  return a.ObjectId == b.ObjectId && a.PointCount == b.PointCount && a.MinLat == b.MinLat && a.MinLon == b.MinLon &&
         a.MaxLat == b.MaxLat && a.MaxLon == b.MaxLon && a.DataOffset == b.DataOffset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFolder folder;
  static std::vector<uint8_t> fromMemory(kObjectBufferSize), fromDisk(kObjectBufferSize);
  if (folder.Path().empty()) return 0;
  const std::string base = folder.Path() + "/fz.";

  Input in{data, size};
  const auto flags = static_cast<unsigned>(in.Le(1));
  const size_t indexLength = in.Le(2);
  const size_t dataLength = in.Le(2);
  IndexQuery query{static_cast<int32_t>(in.Le(4)), static_cast<int32_t>(in.Le(4)), static_cast<int32_t>(in.Le(4)),
                   static_cast<int32_t>(in.Le(4))};
  if (flags & 2) query = {-900000000, -1800000000, 900000000, 1800000000};
  struct PartInput {
    int32_t minLon, maxLon;
    size_t length;
    std::string bytes;
  };
  std::vector<PartInput> parts((flags >> 2) & 3);
  for (PartInput& p : parts) {
    p.minLon = static_cast<int32_t>(in.Le(4));
    p.maxLon = static_cast<int32_t>(in.Le(4));
    p.length = in.Le(2);
  }
  std::string index = in.Bytes(indexLength);
  const std::string objects = in.Bytes(dataLength);
  for (PartInput& p : parts) p.bytes = in.Bytes(p.length);
  if (flags & 1) {
    Tame(index, objects.size());
    for (PartInput& p : parts) Tame(p.bytes, objects.size());
  }

  MapLayerData disk, memory;
  for (MapLayerData* layer : {&disk, &memory}) {
    layer->Kind = kLayerObjects;
    layer->ObjectsFile = base + "s1";
    layer->IndexFile = base + "si1";
  }
  Write(disk.ObjectsFile, objects);
  Write(disk.IndexFile, index);
  memory.DataBuffer = Copy(objects, objects.size());
  memory.DataSize = static_cast<int64_t>(objects.size());
  const bool shortIndex = (flags & 16) && !index.empty() && parts.empty();
  const size_t indexBuffer = shortIndex ? index.size() - 1 - data[0] % index.size() : index.size();
  if (parts.empty()) {
    memory.IndexBuffer = Copy(index, indexBuffer);
    memory.IndexSize = static_cast<int64_t>(indexBuffer);
  }
  const bool shortParts = (flags & 32) != 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const PartInput& p = parts[i];
    for (MapLayerData* layer : {&disk, &memory}) {
      auto part = std::make_unique<COSMThreadObj>();
      part->PartPath = base + "si1p" + static_cast<char>('a' + i);
      part->PartSize = static_cast<int64_t>(p.bytes.size());
      part->MinLon = p.minLon;
      part->MaxLon = p.maxLon;
      layer->IndexParts.push_back(std::move(part));
    }
    Write(disk.IndexParts[i]->PartPath, p.bytes);
    // The loader's buffer is one byte larger; exact (or smaller) here, so an
    // overread shows. A shorter part gets a smaller PartSize.
    const size_t partSize = shortParts && !p.bytes.empty() ? p.bytes.size() / 2 : p.bytes.size();
    memory.IndexParts[i]->PartSize = static_cast<int64_t>(partSize);
    memory.IndexParts[i]->PartBuffer = Copy(p.bytes, partSize);
  }

  std::vector<ObjectIndexRecord> diskVisits, memoryVisits;
  const IndexScanCounts diskCounts = ForEachIndexRecord(disk, query,
                                                        [&](const ObjectIndexRecord& r) { diskVisits.push_back(r); });
  const IndexScanCounts memoryCounts = ForEachIndexRecord(
      memory, query, [&](const ObjectIndexRecord& r) { memoryVisits.push_back(r); });
  Check(diskCounts.Accepted == static_cast<int64_t>(diskVisits.size()));
  Check(memoryCounts.Accepted == static_cast<int64_t>(memoryVisits.size()));
  size_t records = parts.empty() ? index.size() / 40 : 0;
  for (const PartInput& p : parts) records += p.bytes.size() / 40;
  Check(diskCounts.Examined <= static_cast<int64_t>(records));
  // The memory source may only be shorter where its buffers are; its visits
  // are then a prefix of the disk visits (part by part, so compare when whole).
  if (!shortIndex && !shortParts) {
    Check(diskCounts.Examined == memoryCounts.Examined && diskVisits.size() == memoryVisits.size());
    for (size_t i = 0; i < diskVisits.size(); ++i) Check(SameRecord(diskVisits[i], memoryVisits[i]));
  } else if (shortIndex) {
    Check(memoryVisits.size() <= diskVisits.size());
    for (size_t i = 0; i < memoryVisits.size(); ++i) Check(SameRecord(diskVisits[i], memoryVisits[i]));
  }

  // With a box per run of records, as the loader makes them, the same
  // records in the same order; only the count of examined ones may shrink.
  memory.IndexBlocks = SummariseIndexBlocks(memory.IndexBuffer.get(), memory.IndexSize);
  for (auto& part : memory.IndexParts) part->PartBlocks = SummariseIndexBlocks(part->PartBuffer.get(), part->PartSize);
  std::vector<ObjectIndexRecord> boxedVisits;
  const IndexScanCounts boxedCounts = ForEachIndexRecord(memory, query,
                                                         [&](const ObjectIndexRecord& r) { boxedVisits.push_back(r); });
  Check(boxedCounts.Accepted == static_cast<int64_t>(boxedVisits.size()));
  Check(boxedCounts.Examined <= memoryCounts.Examined && boxedVisits.size() == memoryVisits.size());
  for (size_t i = 0; i < boxedVisits.size(); ++i) Check(SameRecord(boxedVisits[i], memoryVisits[i]));

  platform::ReadOnlyFile dataFile;
  Check(dataFile.Open(disk.ObjectsFile));
  for (const ObjectIndexRecord& r : memoryVisits) {
    Check(r.PointCount <= kMaxObjectPoints);
    const bool a = ReadObjectRecord(memory, r, fromMemory.data(), kObjectBufferSize);
    const bool b = ReadObjectRecord(disk, dataFile, r, fromDisk.data(), kObjectBufferSize);
    Check(a == b);
    if (a) Check(std::memcmp(fromMemory.data(), fromDisk.data(), static_cast<size_t>(ObjectRecordBytes(r))) == 0);
    Check(a == (r.DataOffset >= 0 && r.DataOffset <= static_cast<int64_t>(objects.size()) - ObjectRecordBytes(r)));
  }
  return 0;
}
