// Fuzz target for the name lookup. The input becomes a names
// index, a names file and an object id; the lookup must not crash, and its
// result is never longer than a names line and holds no TAB, CR or LF. When
// the index is sorted with unique keys, the result must equal a plain
// reference: the seventh field of the id's line.
//
// Input layout:
//   byte 0      flags: bit 0 tame (name offsets made to fall inside the names
//               file), bit 1 look up a key of the index, bit 2 sort the index,
//               bit 3 make every byte of the names file that is a multiple
//               of 8 a TAB (so lines with seven TABs are common)
//   bytes 1-8   object id (int64)
//   bytes 9-10  names index length (16-bit little-endian, modulo the bytes
//               left + 1)
//   then        names index bytes, then the names file (the rest)
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapdata/map_folder.h"
#include "mapdata/object_index.h"
#include "platform/file_io.h"
#include "tests/support/temp_folder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Write(const std::string& path, const std::string& bytes) {
  platform::WriteFile file;
  Check(file.Create(path) && file.Write(bytes.data(), static_cast<int64_t>(bytes.size())));
}

using Entry = std::array<int64_t, 2>;  // ObjectId, NameOffset

// The seventh field of the line at offset, read the plain way.
std::string Reference(const std::string& names, int64_t offset) {
  if (offset < 0 || offset > static_cast<int64_t>(names.size())) return {};
  std::string line = names.substr(static_cast<size_t>(offset), static_cast<size_t>(kNameLineLimit));
  line = line.substr(0, line.find_first_of(std::string("\r\n\0", 3)));
  size_t start = 0;
  for (int field = 0; field < 6; ++field) {
    start = line.find('\t', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = line.find('\t', start);
  return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempFolder folder;
  if (folder.Path().empty()) return 0;
  MapLayerData layer;
  layer.Kind = kLayerObjects;
  layer.ObjectsFile = folder.Path() + "/fz.s1";
  layer.IndexFile = folder.Path() + "/fz.si1";

  const unsigned flags = size > 0 ? data[0] : 0;
  int64_t id = 0;
  if (size >= 9) id = platform::LoadLeI64(data + 1);
  const size_t indexLength = size >= 11 ? size_t{data[9]} | size_t{data[10]} << 8 : 0;
  const size_t start = std::min<size_t>(size, 11);
  const size_t indexBytes = indexLength % (size - start + 1);
  std::string names(reinterpret_cast<const char*>(data + start + indexBytes), size - start - indexBytes);

  if (flags & 8) {
    for (char& c : names) c = static_cast<uint8_t>(c) % 8 == 0 ? '\t' : c;
  }

  std::vector<Entry> entries(indexBytes / 16);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {platform::LoadLeI64(data + start + 16 * i), platform::LoadLeI64(data + start + 16 * i + 8)};
    if (flags & 1) entries[i][1] = static_cast<int64_t>(static_cast<uint64_t>(entries[i][1]) % (names.size() + 1));
  }
  if (flags & 4) std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a[0] < b[0]; });
  if ((flags & 2) && !entries.empty()) id = entries[static_cast<size_t>(id & 0x7FFFFFFF) % entries.size()][0];

  std::string index;
  for (const Entry& e : entries) {
    for (int64_t word : e)
      for (int i = 0; i < 8; ++i) index.push_back(static_cast<char>(static_cast<uint64_t>(word) >> (8 * i)));
  }
  index.append(reinterpret_cast<const char*>(data + start + 16 * entries.size()), indexBytes % 16);
  Write(NamesIndexFromIndexFile(layer.IndexFile), index);
  Write(NamesFileFromObjectsFile(layer.ObjectsFile), names);

  const std::string name = LookUpObjectName(layer, id);
  Check(name.size() < static_cast<size_t>(kNameLineLimit));
  Check(name.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos);

  const bool sorted = std::is_sorted(entries.begin(), entries.end(),
                                     [](const Entry& a, const Entry& b) { return a[0] < b[0]; });
  const bool unique = std::adjacent_find(entries.begin(), entries.end(),
                                         [](const Entry& a, const Entry& b) { return a[0] == b[0]; }) == entries.end();
  if (sorted && unique) {
    std::string expected;
    for (const Entry& e : entries) {
      if (e[0] == id) expected = Reference(names, e[1]);
    }
    Check(name == expected);
  }
  return 0;
}
