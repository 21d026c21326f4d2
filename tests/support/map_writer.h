#pragma once
// Writes small map sets for tests: object data, index and names files of a
// layer, and the bounds file, little-endian as the viewer reads them.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct TestPoint {
  int32_t Lat;  // degrees × 10^7
  int32_t Lon;
};

struct TestObject {
  int64_t Id = 0;
  std::vector<TestPoint> Points;
  std::string Name;  // empty: no names entry
};

class TestBytes {
public:
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void I64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  void Raw(const std::string& s) { bytes_ += s; }
  size_t Size() const { return bytes_.size(); }
  void Save(const std::string& path) const { std::ofstream(path, std::ios::binary) << bytes_; }

private:
  std::string bytes_;
};

// Writes base + "s"N, "si"N, "wn"N and "wni"N for the objects (names index
// sorted by id as given: pass objects in ascending id order).
inline void WriteTestLayer(const std::string& base, int fileNumber, const std::vector<TestObject>& objects) {
  TestBytes data, index, names, namesIndex;
  for (const TestObject& o : objects) {
    int32_t minLat = INT32_MAX, minLon = INT32_MAX, maxLat = INT32_MIN, maxLon = INT32_MIN;
    for (const TestPoint& p : o.Points) {
      minLat = std::min(minLat, p.Lat);
      maxLat = std::max(maxLat, p.Lat);
      minLon = std::min(minLon, p.Lon);
      maxLon = std::max(maxLon, p.Lon);
    }
    index.I64(o.Id);
    index.U32(static_cast<uint32_t>(o.Points.size()));
    index.U32(0);
    index.I32(minLat);
    index.I32(minLon);
    index.I32(maxLat);
    index.I32(maxLon);
    index.I64(static_cast<int64_t>(data.Size()));
    data.Raw(std::string(16, '\0'));
    for (const TestPoint& p : o.Points) {
      data.I32(p.Lat);
      data.I32(p.Lon);
    }
    if (!o.Name.empty()) {
      namesIndex.I64(o.Id);
      namesIndex.I64(static_cast<int64_t>(names.Size()));
      names.Raw(std::to_string(o.Id) + "\t1\t\t\t\t\t" + o.Name + "\t\n");
    }
  }
  const std::string n = std::to_string(fileNumber);
  data.Save(base + "s" + n);
  index.Save(base + "si" + n);
  names.Save(base + "wn" + n);
  namesIndex.Save(base + "wni" + n);
}

// The bounds file: south, west, north, east.
inline void WriteTestBounds(const std::string& base, int32_t south, int32_t west, int32_t north, int32_t east) {
  TestBytes b;
  b.I32(south);
  b.I32(west);
  b.I32(north);
  b.I32(east);
  b.Save(base + "bounds");
}
