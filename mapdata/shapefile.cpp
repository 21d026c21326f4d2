#include "mapdata/shapefile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "mapdata/layer_data.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/system_info.h"

namespace {

constexpr int32_t kFileCode = 9994;
constexpr int64_t kHeaderBytes = 100;
constexpr int64_t kRecordHeadBytes = 8;           // record number, content length
constexpr int64_t kFileLimit = int64_t{1} << 32;  // [bytes] 4 GiB
constexpr int64_t kIndexEntryBytes = 8;           // offset, content length
constexpr int64_t kShapeFixedBytes = 44;          // type, box, NumParts, NumPoints
constexpr double kUnitsPerDegree = 10000000.0;

// The types the format defines; anything else at a record's place means the
// walk is not at a record.
bool IsShapeType(int32_t type) {
  switch (type) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 8:
    case 11:
    case 13:
    case 15:
    case 18:
    case 21:
    case 23:
    case 25:
    case 28:
    case 31: return true;
    default: return false;
  }
}

struct RecordHead {
  int64_t Number = 0;
  int64_t End = 0;  // offset after the record
  int32_t Type = 0;
};

// The record header at off, when the record lies wholly in the file and its
// content holds at least the shape type.
bool ReadHead(const uint8_t* data, int64_t size, int64_t off, RecordHead& head) {
  if (off < kHeaderBytes || off > size - kRecordHeadBytes - 4) return false;
  const int32_t words = platform::LoadBeI32(data + off + 4);
  if (words < 2) return false;
  const int64_t end = off + kRecordHeadBytes + 2 * int64_t{words};
  if (end > size) return false;
  head.Number = platform::LoadBeI32(data + off);
  head.End = end;
  head.Type = platform::LoadLeI32(data + off + kRecordHeadBytes);
  return true;
}

class Walk {
public:
  // With `listing`, the records met go into it instead of being visited.
  Walk(const uint8_t* data, int64_t size, const ShapeQuery& query, ShapePartVisitor& visitor,
       const ShapeIndexSource& index, ShapeWalkCounts& counts, ShapeRecordList* listing = nullptr)
      : data_(data), size_(size), query_(query), visitor_(visitor), index_(index), counts_(counts), listing_(listing) {}

  void Run() {
    int64_t off = kHeaderBytes;
    int64_t expected = -1;  // the first record is taken with whatever number it has
    while (off < size_) {
      RecordHead head;
      const bool fits = ReadHead(data_, size_, off, head);
      if (!fits || (numbered_ && expected >= 0 && head.Number != expected)) {
        const int64_t found = numbered_ ? FindRecord(off, expected < 0 ? 1 : expected) : -1;
        if (found >= 0) {
          off = found;
          ++counts_.Resyncs;
          ReadHead(data_, size_, off, head);  // checked by FindRecord
        } else if (!fits) {
          return;
        } else {
          // A file that numbers its records its own way: follow the lengths
          // alone from here on, as searching again would only cost time.
          numbered_ = false;
        }
      }
      ++counts_.Records;
      if (head.Type == kShapeNull) {
        if (listing_ != nullptr) ++listing_->NullRecords;
      } else if (listing_ != nullptr) {
        listing_->Entries.push_back(Classify(off, head));
      } else {
        Visit(Classify(off, head));
      }
      expected = head.Number + 1;
      off = head.End;
    }
  }

  // The records of a list made from these bytes, as Run would visit them.
  void RunListed(const ShapeRecordList& list) {
    counts_.Records += list.NullRecords + static_cast<int64_t>(list.Entries.size());
    counts_.Resyncs += list.Resyncs;
    for (const ShapeRecordList::Entry& entry : list.Entries) Visit(entry);
  }

private:
  // A place after `after` where record `number` starts, or -1.
  int64_t FindRecord(int64_t after, int64_t number) {
    const int64_t indexed = FromIndex(after, number);
    if (indexed >= 0) return indexed;
    // Records start on 16-bit words (offsets and lengths count words).
    for (int64_t p = after + 2; p <= size_ - kRecordHeadBytes - 4; p += 2) {
      if (platform::LoadBeI32(data_ + p) != number) continue;
      if (IsRecordAt(p, number)) return p;
    }
    return -1;
  }

  int64_t FromIndex(int64_t after, int64_t number) {
    if (!index_) return -1;
    if (!indexFetched_) {
      indexFetched_ = true;
      indexBytes_ = index_();
    }
    const auto shxSize = static_cast<int64_t>(indexBytes_.size());
    if (number < 1 || number > (shxSize - kHeaderBytes) / kIndexEntryBytes) return -1;
    const auto* entry = reinterpret_cast<const uint8_t*>(indexBytes_.data()) + kHeaderBytes +
                        (number - 1) * kIndexEntryBytes;
    const int64_t off = 2 * int64_t{platform::LoadBeI32(entry)};
    // Only forward, so every walk ends.
    if (off <= after || !IsRecordAt(off, number)) return -1;
    return off;
  }

  bool IsRecordAt(int64_t off, int64_t number) const {
    RecordHead head;
    return ReadHead(data_, size_, off, head) && head.Number == number && IsShapeType(head.Type);
  }

  // What a record other than a null shape is, and its box.
  ShapeRecordList::Entry Classify(int64_t off, const RecordHead& head) const {
    ShapeRecordList::Entry entry;
    entry.Offset = off;
    entry.End = head.End;
    entry.Type = head.Type;
    if (head.Type != kShapePolyLine && head.Type != kShapePolygon) {
      entry.What = ShapeRecordList::kOtherType;
      return entry;
    }
    const int64_t content = head.End - off - kRecordHeadBytes;
    if (content < kShapeFixedBytes) return entry;  // kSkipped
    const uint8_t* rec = data_ + off + kRecordHeadBytes;
    for (int i = 0; i < 4; ++i) entry.Box[i] = platform::LoadLeF64(rec + 4 + 8 * i);
    // A box that cannot be compared cannot be tested against the view.
    for (const double edge : entry.Box) {
      if (!std::isfinite(edge)) return entry;  // kSkipped
    }
    entry.What = ShapeRecordList::kBoxed;
    return entry;
  }

  void Visit(const ShapeRecordList::Entry& entry) {
    if (entry.What == ShapeRecordList::kOtherType) {
      platform::DebugPrintf("shape type = %i\r\n", entry.Type);
      return;
    }
    if (entry.What != ShapeRecordList::kBoxed) {
      ++counts_.Skipped;
      return;
    }
    const double xMin = entry.Box[0];
    const double yMin = entry.Box[1];
    const double xMax = entry.Box[2];
    const double yMax = entry.Box[3];
    if (xMin * kUnitsPerDegree > static_cast<double>(query_.MaxLon) ||
        yMin * kUnitsPerDegree > static_cast<double>(query_.MaxLat) ||
        static_cast<double>(query_.MinLon) > xMax * kUnitsPerDegree ||
        static_cast<double>(query_.MinLat) > yMax * kUnitsPerDegree) {
      return;
    }

    const int64_t content = entry.End - entry.Offset - kRecordHeadBytes;
    const uint8_t* rec = data_ + entry.Offset + kRecordHeadBytes;
    const int64_t parts = platform::LoadLeI32(rec + 36);
    const int64_t points = platform::LoadLeI32(rec + 40);
    if (parts < 0 || points < 0 || kShapeFixedBytes + 4 * parts + 16 * points > content) {
      ++counts_.Skipped;
      return;
    }
    const uint8_t* starts = rec + kShapeFixedBytes;
    int64_t previous = 0;
    for (int64_t j = 0; j < parts; ++j) {
      const int64_t start = platform::LoadLeI32(starts + 4 * j);
      if (start < previous || start > points) {
        ++counts_.Skipped;
        return;
      }
      previous = start;
    }

    ++counts_.Drawn;
    const uint8_t* pointBytes = starts + 4 * parts;
    for (int64_t j = 0; j < parts; ++j) {
      const int64_t begin = platform::LoadLeI32(starts + 4 * j);
      const int64_t end = j + 1 < parts ? platform::LoadLeI32(starts + 4 * (j + 1)) : points;
      if (end <= begin) continue;
      ShapePart part;
      part.Type = entry.Type;
      part.Count = static_cast<int32_t>(end - begin);
      part.Points = pointBytes + 16 * begin;
      visitor_.Part(part);
    }
  }

  const uint8_t* data_;
  int64_t size_;
  const ShapeQuery& query_;
  ShapePartVisitor& visitor_;
  const ShapeIndexSource& index_;
  ShapeWalkCounts& counts_;
  ShapeRecordList* listing_;
  bool numbered_ = true;  // records are numbered one after another
  bool indexFetched_ = false;
  std::string_view indexBytes_;
};

// Visits nothing: the walk only lists.
class NoParts : public ShapePartVisitor {
public:
  void Part(const ShapePart& /*part*/) override {}
};

bool SoundHeader(const uint8_t* data, int64_t size) {
  if (data == nullptr || size < kHeaderBytes || size >= kFileLimit) return false;
  if (platform::LoadBeI32(data) != kFileCode) return false;
  return 2 * int64_t{platform::LoadBeI32(data + 24)} == size;
}

// The index beside a main file: the same name ending in ".shx" (".SHX" for
// an upper-case name).
std::string IndexPathOf(const std::string& shp) {
  if (shp.size() < 4) return {};
  const std::string ext = shp.substr(shp.size() - 4);
  if (ext == ".shp") return shp.substr(0, shp.size() - 4) + ".shx";
  if (ext == ".SHP") return shp.substr(0, shp.size() - 4) + ".SHX";
  return {};
}

// The index beside `shp`, read into `bytes` when the walk first asks for it.
ShapeIndexSource IndexBeside(const std::string& shp, std::string& bytes) {
  return [&shp, &bytes]() -> std::string_view {
    const std::string path = IndexPathOf(shp);
    if (path.empty() || !platform::ReadWholeFile(path, bytes)) bytes.clear();
    return bytes;
  };
}

}  // namespace

double ShapePart::Lon(int32_t i) const { return platform::LoadLeF64(Points + 16 * int64_t{i}) * kUnitsPerDegree; }

double ShapePart::Lat(int32_t i) const { return platform::LoadLeF64(Points + 16 * int64_t{i} + 8) * kUnitsPerDegree; }

int WalkShapeRecords(const uint8_t* data, int64_t size, const ShapeQuery& query, ShapePartVisitor& visitor,
                     const ShapeIndexSource& index, ShapeWalkCounts* counts) {
  if (!SoundHeader(data, size)) return -1;
  ShapeWalkCounts local;
  Walk(data, size, query, visitor, index, counts ? *counts : local).Run();
  return 0;
}

ShapeRecordList ListShapeRecords(const uint8_t* data, int64_t size, const ShapeIndexSource& index) {
  ShapeRecordList list;
  if (!SoundHeader(data, size)) return list;
  list.Sound = true;
  const ShapeQuery none;
  NoParts visitor;
  ShapeWalkCounts counts;
  Walk(data, size, none, visitor, index, counts, &list).Run();
  list.Resyncs = counts.Resyncs;
  return list;
}

int WalkShapeRecords(const uint8_t* data, int64_t size, const ShapeRecordList& list, const ShapeQuery& query,
                     ShapePartVisitor& visitor, ShapeWalkCounts* counts) {
  if (!list.Sound || !SoundHeader(data, size)) return -1;
  const ShapeIndexSource noIndex;
  ShapeWalkCounts local;
  Walk(data, size, query, visitor, noIndex, counts ? *counts : local).RunListed(list);
  return 0;
}

std::shared_ptr<const ShapeRecordList> ListLayerShapeRecords(const MapLayerData& layer) {
  if (layer.DataBuffer == nullptr || layer.DataSize <= 0) return nullptr;
  std::string indexBytes;
  const ShapeIndexSource index = IndexBeside(layer.ShapeFile, indexBytes);
  return std::make_shared<const ShapeRecordList>(ListShapeRecords(layer.DataBuffer.get(), layer.DataSize, index));
}

int ReadShapefile(const MapLayerData& layer, const ShapeQuery& query, ShapePartVisitor& visitor,
                  ShapeWalkCounts* counts) {
  const uint32_t start = platform::TickCount();
  platform::ReadOnlyFile file;
  if (layer.ShapeFile.empty() || platform::IsFolder(layer.ShapeFile) || !file.Open(layer.ShapeFile)) return -1;

  const uint8_t* data = nullptr;
  int64_t size = 0;
  platform::MappedFile mapped;
  std::unique_ptr<uint8_t[]> read;
  if (layer.DataBuffer != nullptr && layer.DataSize > 0) {
    data = layer.DataBuffer.get();
    size = layer.DataSize;
  } else {
    size = file.Size();
    if (size > 0 && size < kFileLimit) {
      if (mapped.Map(file)) {
        data = mapped.Data();
        size = mapped.Size();
      } else {
        // Not mappable (a pipe, an odd file system): read it whole instead.
        read.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (read == nullptr || file.ReadAt(0, read.get(), size) != size) read.reset();
        data = read.get();
      }
    }
  }
  file.Close();

  std::string indexBytes;
  const ShapeIndexSource index = IndexBeside(layer.ShapeFile, indexBytes);
  int result = -1;
  try {
    const bool listed = layer.ShapeRecords != nullptr && data == layer.DataBuffer.get();
    result = listed ? WalkShapeRecords(data, size, *layer.ShapeRecords, query, visitor, counts)
                    : WalkShapeRecords(data, size, query, visitor, index, counts);
  } catch (...) {
    // Out of memory in the index or the visitor: the parts handed over so far stay drawn.
    result = 0;
  }
  mapped.Unmap();
  read.reset();
  platform::DebugPrintf("whole time = %i ms for shape file ( %s )\r\n", static_cast<int>(platform::TickCount() - start),
                        layer.ShapeFile.c_str());
  return result;
}
