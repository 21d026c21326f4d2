#pragma once
// Writes small map sets for tests: object data, index and names files of a
// layer, and the bounds file, little-endian as the viewer reads them.

#include "tests/support/files.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Appends the low `bytes` bytes of value, least significant first.
inline void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct TestPoint {
  int32_t Lat;  // degrees × 10^7
  int32_t Lon;
};

struct TestObject {
  int64_t Id = 0;
  std::vector<TestPoint> Points;
  std::string Name;  // empty: no names entry
};

// One 40-byte index record; members in the order of the record.
struct TestIndexRecord {
  int64_t Id = 0;
  uint32_t PointCount = 1;
  int32_t MinLat = 0, MinLon = 0, MaxLat = 0, MaxLon = 0;
  int64_t DataOffset = 0;
};

// Index records as the index file holds them. The four reserved bytes after
// the point count are never read; a pattern there shows a reader that did.
inline std::string TestIndexBytes(const std::vector<TestIndexRecord>& records) {
  std::string out;
  for (const TestIndexRecord& r : records) {
    PutLe(out, static_cast<uint64_t>(r.Id), 8);
    PutLe(out, r.PointCount, 4);
    PutLe(out, 0xA5A5A5A5u, 4);
    PutLe(out, static_cast<uint32_t>(r.MinLat), 4);
    PutLe(out, static_cast<uint32_t>(r.MinLon), 4);
    PutLe(out, static_cast<uint32_t>(r.MaxLat), 4);
    PutLe(out, static_cast<uint32_t>(r.MaxLon), 4);
    PutLe(out, static_cast<uint64_t>(r.DataOffset), 8);
  }
  return out;
}

// Names index entries: object id and offset of its line in the names file.
inline std::string TestNamesIndexBytes(const std::vector<std::pair<int64_t, int64_t>>& entries) {
  std::string out;
  for (auto [id, offset] : entries) {
    PutLe(out, static_cast<uint64_t>(id), 8);
    PutLe(out, static_cast<uint64_t>(offset), 8);
  }
  return out;
}

// One object layer: object records (16-byte header, then latitude and
// longitude per point), their index records, and the names of the named
// objects, sorted by id as the names index must be.
class TestLayerWriter {
public:
  // An object whose box is the box of its points.
  void Add(const TestObject& o) {
    TestIndexRecord r;
    r.Id = o.Id;
    r.PointCount = static_cast<uint32_t>(o.Points.size());
    r.DataOffset = DataSize();
    r.MinLat = r.MinLon = INT32_MAX;
    r.MaxLat = r.MaxLon = INT32_MIN;
    PutLe(data_, static_cast<uint64_t>(o.Id), 8);
    PutLe(data_, 0x5A5A5A5A5A5A5A5Aull, 8);  // header rest, never read
    for (const TestPoint& p : o.Points) {
      PutLe(data_, static_cast<uint32_t>(p.Lat), 4);
      PutLe(data_, static_cast<uint32_t>(p.Lon), 4);
      r.MinLat = std::min(r.MinLat, p.Lat);
      r.MaxLat = std::max(r.MaxLat, p.Lat);
      r.MinLon = std::min(r.MinLon, p.Lon);
      r.MaxLon = std::max(r.MaxLon, p.Lon);
    }
    records_.push_back(r);
    if (!o.Name.empty()) names_.emplace_back(o.Id, o.Name);
  }

  // An index record of the test's own making, with no object data added.
  void AddRecord(const TestIndexRecord& r) { records_.push_back(r); }

  int64_t DataSize() const { return static_cast<int64_t>(data_.size()); }
  const std::string& Data() const { return data_; }
  std::string IndexBytes() const { return TestIndexBytes(records_); }

  void Write(const std::string& objectsFile, const std::string& indexFile, const std::string& namesFile,
             const std::string& namesIndexFile) const {
    auto sorted = names_;
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    std::vector<std::pair<int64_t, int64_t>> entries;
    for (const auto& [id, name] : sorted) {
      entries.emplace_back(id, static_cast<int64_t>(names.size()));
      names += std::to_string(id) + "\tway\t1\t2\t3\t4\t" + name + "\tde\r\n";
    }
    WriteFileBytes(objectsFile, data_);
    WriteFileBytes(indexFile, IndexBytes());
    WriteFileBytes(namesFile, names);
    WriteFileBytes(namesIndexFile, TestNamesIndexBytes(entries));
  }

private:
  std::string data_;
  std::vector<TestIndexRecord> records_;
  std::vector<std::pair<int64_t, std::string>> names_;
};

// Writes base + "s"N, "si"N, "wn"N and "wni"N for the objects.
inline void WriteTestLayer(const std::string& base, int fileNumber, const std::vector<TestObject>& objects) {
  TestLayerWriter layer;
  for (const TestObject& o : objects) layer.Add(o);
  const std::string n = std::to_string(fileNumber);
  layer.Write(base + "s" + n, base + "si" + n, base + "wn" + n, base + "wni" + n);
}

// The bounds file: south, west, north, east.
inline void WriteTestBounds(const std::string& base, int32_t south, int32_t west, int32_t north, int32_t east) {
  std::string b;
  for (int32_t v : {south, west, north, east}) PutLe(b, static_cast<uint32_t>(v), 4);
  WriteFileBytes(base + "bounds", b);
}
