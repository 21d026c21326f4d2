#include "tools/mapset/writer/object_layer_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "tools/mapset/writer/byte_order.h"

namespace mapset {

namespace {

constexpr int64_t kReadChunkRecords = 65536;

// A field of a names line: the separators of the line become spaces.
void AppendField(std::string& line, const std::string& field) {
  for (char c : field) line.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
  line.push_back('\t');
}

// Reads a file written earlier in chunks of whole index records.
class RecordReader {
public:
  explicit RecordReader(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
    if (file_ == nullptr) throw WriteError("cannot read back " + path);
  }
  ~RecordReader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next chunk; its size is a multiple of 40, empty at the end.
  const std::string& Next() {
    chunk_.resize(static_cast<size_t>(kReadChunkRecords * kIndexRecordBytes));
    const size_t got = std::fread(chunk_.data(), 1, chunk_.size(), file_);
    if (got < chunk_.size() && std::ferror(file_)) throw WriteError("cannot read back " + path_);
    chunk_.resize(got - got % kIndexRecordBytes);
    return chunk_;
  }

private:
  std::string path_;
  std::FILE* file_;
  std::string chunk_;
};

const unsigned char* Bytes(const std::string& s, size_t offset) {
  return reinterpret_cast<const unsigned char*>(s.data()) + offset;
}

// The distance of cell (x, y) along a Hilbert curve through a square of
// 2^16 × 2^16 cells: cells near on the curve are near on the map.
uint64_t HilbertDistance(uint32_t x, uint32_t y) {
  uint64_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const uint32_t rx = (x & s) != 0 ? 1 : 0;
    const uint32_t ry = (y & s) != 0 ? 1 : 0;
    d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = 65535 - x;
        y = 65535 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// Rewrites an index part with its records in the order of their middles
// along a Hilbert curve over the part's box. The viewer keeps a box per run
// of records of an index in memory and passes over the runs outside a view;
// neighbours on the map in neighbouring records keep those boxes small.
void SortPartAlongCurve(const std::string& path) {
  const std::string bytes = ReadBackFile(path);
  const size_t records = bytes.size() / kIndexRecordBytes;
  if (records < 2) return;
  std::vector<int64_t> midLat(records), midLon(records);
  int64_t minLat = INT64_MAX, maxLat = INT64_MIN, minLon = INT64_MAX, maxLon = INT64_MIN;
  for (size_t i = 0; i < records; ++i) {
    const size_t at = i * kIndexRecordBytes;
    midLat[i] = (int64_t{platform::LoadLeI32(Bytes(bytes, at + 16))} + platform::LoadLeI32(Bytes(bytes, at + 24))) / 2;
    midLon[i] = (int64_t{platform::LoadLeI32(Bytes(bytes, at + 20))} + platform::LoadLeI32(Bytes(bytes, at + 28))) / 2;
    minLat = std::min(minLat, midLat[i]);
    maxLat = std::max(maxLat, midLat[i]);
    minLon = std::min(minLon, midLon[i]);
    maxLon = std::max(maxLon, midLon[i]);
  }
  // Both axes on one scale, so that a cell is square on the map.
  const int64_t extent = std::max<int64_t>({maxLat - minLat, maxLon - minLon, 1});
  auto cell = [extent](int64_t offset) { return static_cast<uint32_t>(offset * 65535 / extent); };
  std::vector<std::pair<uint64_t, uint32_t>> order(records);
  for (size_t i = 0; i < records; ++i) {
    order[i] = {HilbertDistance(cell(midLon[i] - minLon), cell(midLat[i] - minLat)), static_cast<uint32_t>(i)};
  }
  std::sort(order.begin(), order.end());  // ties keep the written order: the index breaks them
  std::string sorted;
  sorted.reserve(records * kIndexRecordBytes);
  for (const auto& entry : order) sorted.append(bytes, entry.second * kIndexRecordBytes, kIndexRecordBytes);
  WriteWholeFile(path, sorted);
}

}  // namespace

int32_t StyleClassOfFile(int fileNumber) {
  switch (fileNumber) {
    case 12: return 33;
    case 23: return 34;
    case 34: return 35;
    case 45: return 36;
    case 56: return 37;
    default: return fileNumber;
  }
}

std::string FormatNamesLine(int64_t id, int32_t styleClass, const ObjectName& name) {
  std::string line;
  AppendField(line, std::to_string(id));
  AppendField(line, std::to_string(styleClass));
  AppendField(line, name.Kind);
  AppendField(line, name.Ref);
  AppendField(line, name.Name);
  AppendField(line, name.AltName);
  AppendField(line, name.Display);
  line.push_back('\n');
  return line;
}

ObjectLayerWriter::ObjectLayerWriter(const std::string& base, int fileNumber, ObjectIdSource& ids, SplitPolicy policy)
    : base_(base),
      number_(std::to_string(fileNumber)),
      fileNumber_(fileNumber),
      styleClass_(StyleClassOfFile(fileNumber)),
      ids_(ids),
      policy_(policy) {
  summary_.FileNumber = fileNumber;
  data_.Open(base_ + "s" + number_);
  index_.Open(base_ + "si" + number_);
  names_.Open(base_ + "wn" + number_);
  namesIndex_.Open(base_ + "wni" + number_);
  // A parts list left by an earlier run would make the viewer ignore the new index.
  RemoveFile(base_ + "si" + number_ + "p");
}

int64_t ObjectLayerWriter::Add(std::span<const GeoPoint> points, const ObjectName& name) {
  if (points.size() < 2) {
    ++summary_.Dropped;
    return -1;
  }
  return AddWithId(ids_.Next(), points, name);
}

int64_t ObjectLayerWriter::AddWithId(int64_t id, std::span<const GeoPoint> points, const ObjectName& name) {
  if (finished_) throw WriteError("layer " + number_ + " is already finished");
  if (points.size() < 2) {
    ++summary_.Dropped;
    return -1;
  }
  size_t start = 0;
  int64_t pieceId = id;
  for (;;) {
    const size_t count = std::min<size_t>(points.size() - start, kMaxPointsPerObject);
    WritePiece(pieceId, points.subspan(start, count), name);
    if (start + count >= points.size()) break;
    start += count - 1;  // the next piece begins where this one ends
    pieceId = ids_.Next();
  }
  return id;
}

void ObjectLayerWriter::WritePiece(int64_t id, std::span<const GeoPoint> points, const ObjectName& name) {
  GeoBox box;
  for (const GeoPoint& p : points) box.Add(p);
  const int64_t offset = data_.Offset();

  std::string bytes;
  bytes.reserve(static_cast<size_t>(kObjectHeaderBytes + kObjectPointBytes * static_cast<int64_t>(points.size())));
  // The header is ours to fill: id, point count and class repeat the index
  // record, so a data file can be told apart and checked on its own.
  PutLeI64(bytes, id);
  PutLeU32(bytes, static_cast<uint32_t>(points.size()));
  PutLeI32(bytes, styleClass_);
  for (const GeoPoint& p : points) {
    PutLeI32(bytes, p.Lat);
    PutLeI32(bytes, p.Lon);
  }
  data_.Write(bytes);

  std::string record;
  record.reserve(kIndexRecordBytes);
  PutLeI64(record, id);
  PutLeU32(record, static_cast<uint32_t>(points.size()));
  PutLeI32(record, styleClass_);  // the reserved word: the class, for people reading dumps
  PutLeI32(record, box.MinLat);
  PutLeI32(record, box.MinLon);
  PutLeI32(record, box.MaxLat);
  PutLeI32(record, box.MaxLon);
  PutLeI64(record, offset);
  index_.Write(record);

  if (name.HasLine()) {
    std::string entry;
    PutLeI64(entry, id);
    PutLeI64(entry, names_.Offset());
    namesIndex_.Write(entry);
    names_.Write(FormatNamesLine(id, styleClass_, name));
    if (id < lastNamedId_) namesSorted_ = false;
    lastNamedId_ = id;
    ++summary_.Named;
  }
  ++summary_.Objects;
  summary_.Points += static_cast<int64_t>(points.size());
  summary_.Extent.Add(box);
}

LayerSummary ObjectLayerWriter::Finish() {
  if (finished_) return summary_;
  finished_ = true;
  const int64_t records = index_.Offset() / kIndexRecordBytes;
  summary_.Bytes = data_.Offset() + index_.Offset() + names_.Offset() + namesIndex_.Offset();
  data_.Close();
  index_.Close();
  names_.Close();
  namesIndex_.Close();
  if (!namesSorted_) SortNamesIndex();
  if (records > policy_.SplitAbove) SplitIndex(records);
  return summary_;
}

void ObjectLayerWriter::SplitIndex(int64_t records) {
  const std::string indexPath = base_ + "si" + number_;
  int64_t wanted = (records + policy_.RecordsPerPart - 1) / std::max<int64_t>(policy_.RecordsPerPart, 1);
  wanted = std::clamp<int64_t>(wanted, 2, kMaxParts);

  // Bands by quantiles of the records' middle longitudes, so parts hold about
  // as many records each however the objects crowd.
  std::vector<int32_t> middles;
  middles.reserve(static_cast<size_t>(records));
  {
    RecordReader reader(indexPath);
    for (const std::string* chunk = &reader.Next(); !chunk->empty(); chunk = &reader.Next()) {
      for (size_t at = 0; at < chunk->size(); at += kIndexRecordBytes) {
        const int64_t minLon = platform::LoadLeI32(Bytes(*chunk, at + 20));
        const int64_t maxLon = platform::LoadLeI32(Bytes(*chunk, at + 28));
        middles.push_back(static_cast<int32_t>((minLon + maxLon) / 2));
      }
    }
  }
  std::vector<int32_t> sorted = middles;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> edges;  // a record whose middle is >= edges[k] belongs past part k
  for (int64_t k = 1; k < wanted; ++k) {
    const int32_t edge = sorted[static_cast<size_t>(k * records / wanted)];
    if (edges.empty() || edge > edges.back()) edges.push_back(edge);
  }
  sorted.clear();
  sorted.shrink_to_fit();
  auto bandOf = [&](size_t record) {
    return static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), middles[record]) - edges.begin());
  };

  // Each part's longitude range is the union of its records' ranges, so a
  // record that reaches over a band edge is still found by every view it meets.
  const size_t bands = edges.size() + 1;
  std::vector<GeoBox> bandBoxes(bands);
  {
    RecordReader reader(indexPath);
    size_t record = 0;
    for (const std::string* chunk = &reader.Next(); !chunk->empty(); chunk = &reader.Next()) {
      for (size_t at = 0; at < chunk->size(); at += kIndexRecordBytes, ++record) {
        GeoBox& b = bandBoxes[bandOf(record)];
        b.Add(GeoPoint{0, platform::LoadLeI32(Bytes(*chunk, at + 20))});
        b.Add(GeoPoint{0, platform::LoadLeI32(Bytes(*chunk, at + 28))});
      }
    }
  }
  std::vector<int> partOfBand(bands, -1);
  int parts = 0;
  for (size_t b = 0; b < bands; ++b)
    if (!bandBoxes[b].Empty()) partOfBand[b] = parts++;

  std::vector<std::unique_ptr<OutputFile>> files;
  std::string list;
  for (size_t b = 0; b < bands; ++b) {
    if (partOfBand[b] < 0) continue;
    files.push_back(std::make_unique<OutputFile>(indexPath + "p" + static_cast<char>('a' + partOfBand[b])));
    PutLeI32(list, bandBoxes[b].MinLon);
    PutLeI32(list, bandBoxes[b].MaxLon);
  }
  {
    RecordReader reader(indexPath);
    size_t record = 0;
    for (const std::string* chunk = &reader.Next(); !chunk->empty(); chunk = &reader.Next()) {
      for (size_t at = 0; at < chunk->size(); at += kIndexRecordBytes, ++record) {
        files[static_cast<size_t>(partOfBand[bandOf(record)])]->Write(
            std::string_view(chunk->data() + at, kIndexRecordBytes));
      }
    }
  }
  for (auto& f : files) f->Close();
  for (int p = 0; p < parts; ++p) SortPartAlongCurve(indexPath + "p" + static_cast<char>('a' + p));
  WriteWholeFile(indexPath + "p", list);
  // The viewer reads the parts and never the whole index once a parts list
  // exists; keeping both would only double the index on disk.
  RemoveFile(indexPath);
  summary_.Parts = parts;
  summary_.Bytes += static_cast<int64_t>(list.size());
}

void ObjectLayerWriter::SortNamesIndex() {
  const std::string path = base_ + "wni" + number_;
  const std::string bytes = ReadBackFile(path);
  std::vector<std::pair<int64_t, int64_t>> entries;
  entries.reserve(bytes.size() / kNameEntryBytes);
  for (size_t at = 0; at + kNameEntryBytes <= bytes.size(); at += kNameEntryBytes)
    entries.emplace_back(platform::LoadLeI64(Bytes(bytes, at)), platform::LoadLeI64(Bytes(bytes, at + 8)));
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string sorted;
  sorted.reserve(bytes.size());
  for (const auto& [id, offset] : entries) {
    PutLeI64(sorted, id);
    PutLeI64(sorted, offset);
  }
  WriteWholeFile(path, sorted);
}

}  // namespace mapset
