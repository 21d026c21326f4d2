// The files of one map-object layer: object data, index (whole or in
// longitude-band parts), names and names index.
#include <algorithm>
#include <vector>

#include "mapdata/object_index.h"
#include "platform/byte_order.h"
#include "tools/mapset/check/checker.h"
#include "tools/mapset/check/window_reader.h"

namespace mapset {

namespace {

// Checks one map-object layer by reading its index record by record and holding it against the
// data and names files. CheckObjectLayer has IndexSources list the index files and passes each
// record to CheckRecord, which collects ids, reached data stretches and totals in one LayerState.
// CheckDataReached and CheckNames work from that collection, so they have to run after the last
// record. Findings go to the Report, and a bad record does not stop the records after it from
// being checked.
constexpr int64_t kLatLimit = 900000000;  // degrees × 10^7
constexpr int64_t kLonLimit = 1800000000;

// The band limits mean something only when Banded is set; the unsplit index carries 0 and 0 there.
struct IndexSource {
  std::string Path;
  bool Banded = false;
  int32_t MinLon = 0, MaxLon = 0;  // degrees × 10^7
};

// One state serves all index parts of a layer, so ids and stretches from different parts end up
// together. Ids stay in reading order until CheckNames sorts them.
struct LayerState {
  Report& Out;
  std::vector<int64_t> Ids;
  // The stretches of the data file that records reach: [start, end).
  std::vector<std::pair<int64_t, int64_t>> Reached;
  int64_t Points = 0;
  uint32_t Largest = 0;
  int64_t Headers = 0;  // object headers that do not repeat id and count
};

std::string RecordText(int64_t number, int64_t id) {
  return "record " + Grouped(number) + " (id " + std::to_string(id) + ")";
}

// The box tests are independent, so one record can fail several of them. From the point count on,
// each test is a gate for the next, since the size of the object data follows from the count and
// the points can be read only once that range is known to lie in the file. data is null without a
// data file, bounds without a bounds file.
void CheckRecord(const ObjectIndexRecord& r, int64_t number, const IndexSource& source, WindowReader* data,
                 const GeoBox* bounds, LayerState& state) {
  Report& out = state.Out;
  const std::string what = RecordText(number, r.ObjectId);
  if (r.MinLat < -kLatLimit || r.MaxLat > kLatLimit || r.MinLon < -kLonLimit || r.MaxLon > kLonLimit)
    out.Problem(Severity::Error, "coordinate-range", what + ": box reaches beyond the world");
  if (r.MinLat > r.MaxLat || r.MinLon > r.MaxLon)
    out.Problem(Severity::Error, "box-inverted", what + ": box minimum above its maximum");
  if (source.Banded && (r.MinLon < source.MinLon || r.MaxLon > source.MaxLon))
    out.Problem(Severity::Error, "record-outside-band",
                what + ": longitudes " + Degrees(r.MinLon) + " to " + Degrees(r.MaxLon) + " leave the part's band " +
                    Degrees(source.MinLon) + " to " + Degrees(source.MaxLon));
  if (bounds != nullptr && !bounds->Empty() &&
      (r.MinLat < bounds->MinLat || r.MaxLat > bounds->MaxLat || r.MinLon < bounds->MinLon ||
       r.MaxLon > bounds->MaxLon))
    out.Problem(Severity::Warning, "outside-bounds", what + ": box reaches beyond the bounds file");
  // Stored before the returns below, so a name that belongs to an empty or oversized object is not
  // also reported as having an unknown id.
  state.Ids.push_back(r.ObjectId);
  state.Points += r.PointCount;
  state.Largest = std::max(state.Largest, r.PointCount);
  if (r.PointCount == 0) {
    out.Problem(Severity::Error, "empty-object", what + ": no points");
    return;
  }
  // Leaving here keeps the size worked out below, and with it the Peek, to that of an object with
  // kMaxObjectPoints points.
  if (r.PointCount > kMaxObjectPoints) {
    out.Problem(Severity::Error, "too-many-points",
                what + ": " + Grouped(r.PointCount) + " points, the viewer skips objects above 65,534");
    return;
  }
  if (data == nullptr) return;
  const int64_t bytes = ObjectRecordBytes(r);
  const uint8_t* object = r.DataOffset >= 0 ? data->Peek(r.DataOffset, bytes) : nullptr;
  if (object == nullptr) {
    out.Problem(Severity::Error, "object-outside-data",
                what + ": " + Grouped(bytes) + " bytes at offset " + Grouped(r.DataOffset) + " do not lie in the " +
                    Grouped(data->Size()) + "-byte data file");
    return;
  }
  // Records that returned earlier add no stretch, so object data that only they point to counts as
  // unreached in CheckDataReached.
  state.Reached.emplace_back(r.DataOffset, r.DataOffset + bytes);
  // The object header holds the id in its first 8 bytes and the point count in the next 4.
  // Deviations are only counted here, and the caller makes one note of them for the layer.
  if (platform::LoadLeI64(object) != r.ObjectId || platform::LoadLeU32(object + 8) != r.PointCount) ++state.Headers;
  for (uint32_t i = 0; i < r.PointCount; ++i) {
    const int32_t lat = ObjectPointLat(object, i), lon = ObjectPointLon(object, i);
    if (lat < r.MinLat || lat > r.MaxLat || lon < r.MinLon || lon > r.MaxLon) {
      out.Problem(
          Severity::Error, "box-misses-points",
          what + ": point " + std::to_string(i) + " (" + Degrees(lat) + ", " + Degrees(lon) + ") lies outside the box");
      // The first stray point settles it, so a wrong box gives one problem and not one for each
      // point.
      return;
    }
  }
}

// Reads the sources of the index; false when the layer has none.
bool IndexSources(const MapFileSet& files, int n, std::vector<IndexSource>& sources, Report& out) {
  const std::string index = files.IndexFile(n), list = files.IndexPartsList(n);
  std::string entries;
  // A list that names at least one part takes precedence over the whole index. Without such a list
  // the function falls through to the whole index at the end.
  if (platform::PathExists(list) && platform::ReadWholeFile(list, entries)) {
    if (entries.size() % 8 != 0)
      out.Problem(Severity::Error, "parts-list-size",
                  ShortName(list) + ": " + Grouped(static_cast<int64_t>(entries.size())) +
                      " bytes, not a whole number of 8-byte entries");
    // The division drops a torn last entry: 20 bytes give 2 parts.
    int64_t parts = static_cast<int64_t>(entries.size() / 8);
    if (parts > kMaxIndexParts) {
      out.Problem(Severity::Error, "too-many-parts",
                  ShortName(list) + ": " + Grouped(parts) + " parts, only 26 can be named (a to z)");
      // Part files are named by a single letter, so no index past the limit may reach
      // IndexPartFileOf.
      parts = kMaxIndexParts;
    }
    for (int64_t i = 0; i < parts; ++i) {
      const auto* e = reinterpret_cast<const uint8_t*>(entries.data()) + i * 8;
      // An entry is two little-endian 32-bit longitudes, the lower limit first.
      IndexSource s{IndexPartFileOf(index, i), true, platform::LoadLeI32(e), platform::LoadLeI32(e + 4)};
      if (s.MinLon > s.MaxLon)
        out.Problem(Severity::Error, "band-inverted",
                    ShortName(s.Path) + ": band " + Degrees(s.MinLon) + " to " + Degrees(s.MaxLon) + " runs backwards");
      // A band that runs backwards is kept, so its records are still read. None with a proper box
      // can fit it: for a band from 10 to 5 degrees, a box from 6 to 7 already starts below the
      // minimum.
      sources.push_back(std::move(s));
    }
    // A part file beyond the list is never read: its objects cannot be reached.
    for (int64_t i = parts; i < kMaxIndexParts; ++i) {
      const std::string unlisted = IndexPartFileOf(index, i);
      if (platform::PathExists(unlisted))
        out.Problem(Severity::Error, "part-unlisted",
                    ShortName(unlisted) + " exists, but " + ShortName(list) + " names only " + Grouped(parts) +
                        " parts: its records are never read");
    }
    if (parts > 0) {
      if (platform::PathExists(index))
        out.Problem(Severity::Note, "unsplit-index-ignored",
                    ShortName(index) + " is not read while the parts list names parts");
      return true;
    }
    out.Problem(Severity::Warning, "parts-list-empty", ShortName(list) + " names no parts; the whole index is used");
  }
  if (!platform::PathExists(index)) return false;
  sources.push_back({index, false, 0, 0});
  return true;
}

// Object data that no record reaches is lost to the viewer: a cut or emptied
// index looks sound record by record, and only shows here.
void CheckDataReached(int64_t dataSize, LayerState& state) {
  // Sorts the stretches by start and sweeps over them, with covered as the furthest end so far.
  // For [0,100), [20,50) and [120,200) in a 230-byte file the gaps are 100 to 120 and 200 to 230:
  // 50 bytes in 2 stretches, the first at offset 100.
  std::vector<std::pair<int64_t, int64_t>>& reached = state.Reached;
  std::sort(reached.begin(), reached.end());
  int64_t covered = 0, lost = 0, stretches = 0, first = -1;
  auto gap = [&](int64_t from, int64_t to) {
    // Touching or overlapping stretches leave nothing between them and must not count as a gap.
    if (to <= from) return;
    lost += to - from;
    ++stretches;
    if (first < 0) first = from;
  };
  for (const auto& [start, end] : reached) {
    gap(covered, start);
    // A stretch can lie inside an earlier one, so its end may be lower than what is already
    // covered; plain assignment would invent a gap.
    covered = std::max(covered, end);
  }
  // Covers the tail after the last stretch, or the whole file when no record reached anything.
  gap(covered, dataSize);
  if (lost > 0)
    state.Out.Problem(Severity::Error, "data-unreachable",
                      Grouped(lost) + " bytes of object data in " + Grouped(stretches) +
                          " stretches that no index record reaches (the first at offset " + Grouped(first) + ")");
}

// Every names line should be the line of some entry; a cut or emptied names
// index leaves the lines after the cut without an entry. offsets: sorted.
void CheckNamesReached(const platform::ReadOnlyFile& names, int64_t namesSize, const std::vector<int64_t>& offsets,
                       const std::string& namesPath, Report& out) {
  WindowReader reader(names, namesSize);
  int64_t lost = 0, first = -1;
  // Lives outside the window loop, so a line that runs across a window border is not taken for a
  // new one.
  bool lineStart = true;
  for (int64_t at = 0; at < namesSize;) {
    const int64_t count = std::min(namesSize - at, WindowReader::kWindow);
    const uint8_t* bytes = reader.Peek(at, count);
    if (bytes == nullptr) {
      out.Problem(Severity::Error, "unreadable", ShortName(namesPath) + " cannot be read to its end");
      return;
    }
    for (int64_t i = 0; i < count; ++i) {
      const bool end = bytes[i] == '\n' || bytes[i] == '\r';
      // Only the first byte after a line break is looked up. Blank lines and the '\n' of a CRLF
      // are breaks themselves and keep lineStart set: in "ab\r\n\ncd" the offsets tested are 0 and
      // 5.
      if (lineStart && !end && !std::binary_search(offsets.begin(), offsets.end(), at + i)) {
        ++lost;
        if (first < 0) first = at + i;
      }
      lineStart = end;
    }
    at += count;
  }
  if (lost > 0)
    out.Problem(Severity::Error, "names-unreachable",
                ShortName(namesPath) + ": " + Grouped(lost) +
                    " names lines that no entry of the names index reaches (the first at offset " + Grouped(first) +
                    ")");
}

// Needs the ids of all index parts in state.Ids and sorts them in place. A layer with neither
// names file is no problem, just a finding.
void CheckNames(const MapFileSet& files, int n, LayerState& state) {
  Report& out = state.Out;
  const std::string namesPath = files.NamesFile(n), indexPath = files.NamesIndexFile(n);
  const bool hasNames = platform::PathExists(namesPath), hasIndex = platform::PathExists(indexPath);
  if (!hasNames && !hasIndex) {
    out.Found("no names files");
    return;
  }
  platform::ReadOnlyFile names, index;
  if (!hasIndex) {
    out.Problem(Severity::Warning, "names-index-missing", ShortName(indexPath) + " is missing: no object shows a name");
    // With no offsets at all, each line that is not blank counts as unreached.
    if (names.Open(namesPath)) CheckNamesReached(names, names.Size(), {}, namesPath, out);
    return;
  }
  if (!index.Open(indexPath)) {
    out.Problem(Severity::Error, "unreadable", ShortName(indexPath) + " cannot be read");
    return;
  }
  const int64_t indexSize = index.Size();
  if (indexSize % kNameIndexEntrySize != 0)
    out.Problem(Severity::Error, "names-index-size",
                ShortName(indexPath) + ": " + Grouped(indexSize) + " bytes, not a whole number of 16-byte entries");
  const int64_t entries = indexSize / kNameIndexEntrySize;
  if (entries > 0 && (!hasNames || !names.Open(namesPath))) {
    out.Problem(Severity::Error, "names-file-missing", ShortName(namesPath) + " is missing or unreadable");
    return;
  }
  // With no entries the test above stops before its Open, so the names file is still closed here.
  if (!names.IsOpen() && hasNames) names.Open(namesPath);  // an empty index still has lines to reach
  const int64_t namesSize = names.IsOpen() ? names.Size() : 0;
  std::sort(state.Ids.begin(), state.Ids.end());
  // The loop alternates between the two files, so each has a reader of its own.
  WindowReader entryReader(index, indexSize);
  WindowReader lines(names, namesSize);
  int64_t previous = 0;
  std::vector<int64_t> offsets;
  for (int64_t k = 0; k < entries; ++k) {
    const uint8_t* e = entryReader.Peek(k * kNameIndexEntrySize, kNameIndexEntrySize);
    if (e == nullptr) {
      out.Problem(Severity::Error, "unreadable", ShortName(indexPath) + " cannot be read to its end");
      return;
    }
    const int64_t id = platform::LoadLeI64(e), offset = platform::LoadLeI64(e + 8);
    const std::string what = "entry " + Grouped(k) + " (id " + std::to_string(id) + ")";
    // Each entry is compared with its direct predecessor only: ids 5, 9, 7, 8 give one problem, at
    // 7. The k > 0 test is needed because previous starts at 0, which is no id read from the file.
    if (k > 0 && id < previous)
      out.Problem(Severity::Error, "names-unsorted", what + " follows id " + std::to_string(previous));
    else if (k > 0 && id == previous)
      out.Problem(Severity::Warning, "names-duplicate-id", what + ": the same id as the entry before");
    previous = id;
    if (!std::binary_search(state.Ids.begin(), state.Ids.end(), id))
      out.Problem(Severity::Error, "names-unknown-id", what + ": no object of the layer has this id");
    if (offset < 0 || offset >= namesSize) {
      out.Problem(Severity::Error, "names-offset",
                  what + ": offset " + Grouped(offset) + " lies past the end of the " + Grouped(namesSize) +
                      "-byte names file");
      // An offset outside the file has no line to inspect and stays out of offsets.
      continue;
    }
    // Kept even when it turns out not to be a line start. Such an offset matches no line in
    // CheckNamesReached, so the line it points into can be reported there as well.
    offsets.push_back(offset);
    // Starts one byte early so that the byte before the line can be checked for a line break.
    // Offset 500 reads from 499 and counts TABs from text[1]; offset 0 has no byte before it and
    // counts from text[0]. The extra byte is why length allows kNameLineLimit + 1.
    const int64_t start = offset > 0 ? offset - 1 : 0;
    const int64_t length = std::min(namesSize - start, kNameLineLimit + 1);
    const uint8_t* text = lines.Peek(start, length);
    if (text == nullptr) continue;
    if (offset > 0 && text[0] != '\n' && text[0] != '\r')
      out.Problem(Severity::Warning, "names-line-start",
                  what + ": offset " + Grouped(offset) + " is not at a line start");
    int tabs = 0;
    // TABs beyond kNameLineLimit bytes of the line do not count.
    for (int64_t i = offset - start; i < length && i - (offset - start) < kNameLineLimit; ++i) {
      if (text[i] == '\r' || text[i] == '\n') break;
      if (text[i] == '\t') ++tabs;
    }
    if (tabs < 7)
      out.Problem(Severity::Error, "names-short-line",
                  what + ": the line has " + std::to_string(tabs) + " TABs, the display name needs 7");
  }
  out.Found(Grouped(entries) + " names (" + Grouped(namesSize) + " bytes of names lines)");
  // CheckNamesReached looks offsets up by binary search and needs them sorted.
  std::sort(offsets.begin(), offsets.end());
  if (names.IsOpen()) CheckNamesReached(names, namesSize, offsets, namesPath, out);
}

}  // namespace

void CheckObjectLayer(const MapFileSet& files, int n, const GeoBox* bounds, Report& out) {
  const std::string number = std::to_string(n);
  out.File("layer " + number + " (s" + number + ", si" + number + ", wn" + number + ", wni" + number + ")");
  std::vector<IndexSource> sources;
  const bool hasIndex = IndexSources(files, n, sources, out);
  const std::string dataPath = files.ObjectsFile(n);
  platform::ReadOnlyFile data;
  const bool hasData = platform::PathExists(dataPath) && data.Open(dataPath);
  // A names index alone is enough to go on, since its entries can still be checked.
  if (!hasIndex && !hasData && !platform::PathExists(files.NamesIndexFile(n))) {
    out.Problem(Severity::Warning, "layer-missing", "no files: the layer stays empty");
    return;
  }
  if (!hasIndex) out.Problem(Severity::Error, "index-missing", ShortName(files.IndexFile(n)) + " is missing");
  const int64_t dataSize = hasData ? data.Size() : 0;
  WindowReader reader(data, dataSize);

  LayerState state{out, {}, {}, 0, 0, 0};
  int64_t records = 0;
  std::vector<uint8_t> chunk;
  for (const IndexSource& source : sources) {
    platform::ReadOnlyFile file;
    if (!file.Open(source.Path)) {
      out.Problem(Severity::Error, source.Banded ? "part-missing" : "unreadable",
                  ShortName(source.Path) + " is missing or unreadable");
      continue;
    }
    const int64_t size = file.Size();
    if (size % kIndexRecordSize != 0)
      out.Problem(Severity::Error, "index-size",
                  ShortName(source.Path) + ": " + Grouped(size) + " bytes, not a whole number of 40-byte records");
    // The buffer is shared by all parts and only grows, up to kIndexChunkBytes at most.
    chunk.resize(
        static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(chunk.size()), std::min(size, kIndexChunkBytes))));
    if (size >= kIndexRecordSize && !hasData)
      out.Problem(Severity::Error, "data-missing", ShortName(dataPath) + " is missing but the index lists objects");
    for (int64_t at = 0; at + kIndexRecordSize <= size;) {
      // Rounds the rest down to whole 40-byte records: with 100 bytes left, at most 80 are asked
      // for.
      const int64_t want = std::min(kIndexChunkBytes, (size - at) / kIndexRecordSize * kIndexRecordSize);
      const int64_t got = file.ReadAt(at, chunk.data(), want);
      if (got <= 0) {
        out.Problem(Severity::Error, "unreadable", ShortName(source.Path) + " cannot be read to its end");
        break;
      }
      // The record number runs on from one part to the next, so numbers in the report count from 0
      // over the whole layer.
      for (int64_t r = 0; r + kIndexRecordSize <= got; r += kIndexRecordSize)
        CheckRecord(DecodeObjectIndexRecord(chunk.data() + r), records++, source, hasData ? &reader : nullptr, bounds,
                    state);
      at += got - got % kIndexRecordSize;
      // A read that ends inside a record ends this source. With less than one record read, at
      // would not move, and the loop could go on without end.
      if (got % kIndexRecordSize != 0) break;
    }
  }
  std::string found = Grouped(records) + " objects, " + Grouped(state.Points) + " points (largest " +
                      Grouped(state.Largest) + "), ";
  found += sources.size() > 1 || (!sources.empty() && sources[0].Banded)
               ? "index in " + std::to_string(sources.size()) + " longitude bands"
               : "unsplit index";
  out.Found(found + ", " + Grouped(dataSize) + " bytes of object data");
  // Without an index the whole data file would show up as unreached, which index-missing has
  // already said.
  if (hasIndex && hasData) CheckDataReached(dataSize, state);
  if (state.Headers > 0)
    out.Problem(Severity::Note, "object-header",
                Grouped(state.Headers) +
                    " object headers do not repeat id and point count (the header is free to hold anything)");
  CheckNames(files, n, state);
}

}  // namespace mapset
