#pragma once
// The object index and names readers of a map-object layer.
//
// ForEachIndexRecord scans a layer's object index (whole, or its parts) for
// the records whose bounding box meets a query rectangle; ReadObjectRecord
// fetches one object's points; LookUpObjectName finds an object's display
// name through the names index. Each reads the layer's in-memory buffers when
// the loader put the file there and the disk file otherwise. None keeps any
// state between calls: any number of threads may call them at once, on
// different layers or the same one (the buffers are only read).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "mapdata/layer_data.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"

// Sizes fixed by the file formats and the working buffers of one scan.
inline constexpr int64_t kIndexRecordSize = 40;                                     // [bytes] one ObjectIndexRecord
inline constexpr int64_t kIndexChunkRecords = 65536;                                // records per index chunk
inline constexpr int64_t kIndexChunkBytes = kIndexChunkRecords * kIndexRecordSize;  // 2,621,440
inline constexpr int64_t kIndexBlockRecords = 256;                                  // records per IndexBlockBox
inline constexpr int64_t kObjectHeaderSize = 16;      // [bytes] header of an object record
inline constexpr int64_t kObjectPointSize = 8;        // [bytes] int32 latitude, int32 longitude
inline constexpr int64_t kObjectBufferSize = 524288;  // [bytes] read buffer for one object record
inline constexpr uint32_t kMaxObjectPoints = 65534;   // (524,288 - 16) / 8
inline constexpr int64_t kNameIndexEntrySize = 16;    // [bytes] one NameIndexEntry
inline constexpr int64_t kNameLineLimit = 8192;       // [bytes] longest names line read

// One entry of an object index, decoded (40 bytes, little-endian; the
// reserved word at offset 12 is not read).
struct ObjectIndexRecord {
  int64_t ObjectId = 0;
  uint32_t PointCount = 0;
  int32_t MinLat = 0;
  int32_t MinLon = 0;
  int32_t MaxLat = 0;
  int32_t MaxLon = 0;
  int64_t DataOffset = 0;  // [bytes] object record in the data file
};

// Decodes the 40 bytes at bytes.
inline ObjectIndexRecord DecodeObjectIndexRecord(const uint8_t* bytes) {
  ObjectIndexRecord r;
  r.ObjectId = platform::LoadLeI64(bytes + 0);
  r.PointCount = platform::LoadLeU32(bytes + 8);
  r.MinLat = platform::LoadLeI32(bytes + 16);
  r.MinLon = platform::LoadLeI32(bytes + 20);
  r.MaxLat = platform::LoadLeI32(bytes + 24);
  r.MaxLon = platform::LoadLeI32(bytes + 28);
  r.DataOffset = platform::LoadLeI64(bytes + 32);
  return r;
}

// The query rectangle of a scan, world units (degrees × 10^7), edges included.
struct IndexQuery {
  int64_t MinLat = 0;
  int64_t MinLon = 0;
  int64_t MaxLat = 0;
  int64_t MaxLon = 0;
};

// The counts of one scan: records examined (every whole record read; blocks
// passed over by their box are not read) and
// records accepted (box meets the query and at most kMaxObjectPoints points,
// that is every record handed to the visitor).
struct IndexScanCounts {
  int64_t Examined = 0;
  int64_t Accepted = 0;
};

// The query with each edge clamped to [INT32_MIN - 1, INT32_MAX + 1]. Every
// comparison of an edge with an int32 keeps its result, and the differences
// of IndexRecordMeetsQuery cannot overflow.
inline IndexQuery ClampIndexQuery(const IndexQuery& q) {
  constexpr int64_t lo = int64_t{INT32_MIN} - 1;
  constexpr int64_t hi = int64_t{INT32_MAX} + 1;
  auto clamp = [](int64_t v) { return v < lo ? lo : (v > hi ? hi : v); };
  return {clamp(q.MinLat), clamp(q.MinLon), clamp(q.MaxLat), clamp(q.MaxLon)};
}

// True when the box of the record at bytes meets the query (clamped by
// ClampIndexQuery): none of MinLon > MaxLon of the query, MaxLon < its MinLon,
// MinLat > its MaxLat, MaxLat < its MinLat, compared as signed 64-bit numbers.
// Written without branches: each comparison is the sign of a difference, and
// the four signs are combined with OR. The point count is not looked at.
inline bool IndexRecordMeetsQuery(const uint8_t* bytes, const IndexQuery& clamped) {
  const int64_t minLat = platform::LoadLeI32(bytes + 16);
  const int64_t minLon = platform::LoadLeI32(bytes + 20);
  const int64_t maxLat = platform::LoadLeI32(bytes + 24);
  const int64_t maxLon = platform::LoadLeI32(bytes + 28);
  const int64_t signs = (clamped.MaxLon - minLon) | (maxLon - clamped.MinLon) | (clamped.MaxLat - minLat) |
                        (maxLat - clamped.MinLat);
  return signs >= 0;
}

// Receives each chunk of a scan: count whole records of 40 bytes at records,
// valid only during the call. For an in-memory source the chunk is a window
// into the layer's buffer; for a disk source it is the scan's read buffer.
using IndexChunkSink = void (*)(void* context, const uint8_t* records, int64_t count);

// The source walk of ForEachIndexRecord, up to the records: opens the files, passes over the parts outside the query's
// longitudes, and hands every chunk of up to kIndexChunkRecords records to
// sink in file order (parts in list order). Nothing when the data file cannot
// be opened, or the index file cannot be opened and there are no parts.
// Without parts the size scanned is the index file's size on disk; an
// IndexBuffer is never read past IndexSize, nor a PartBuffer past PartSize
// (the in-memory source simply ends there). A part whose PartBuffer is set
// is not opened on disk.
// An in-memory source with its block boxes (IndexBlocks, PartBlocks; one box
// per kIndexBlockRecords records of the buffer) passes over the blocks whose
// box misses the query: the chunks are then the runs of blocks that meet it,
// still in file order, so every record that meets the query is handed on as
// without the boxes. Boxes that do not fit the buffer's record count are not
// used.
void ForEachIndexChunk(const MapLayerData& layer, const IndexQuery& query, IndexChunkSink sink, void* context);

// The block boxes of an index buffer: one per kIndexBlockRecords whole
// records of the first size bytes at bytes (the last block may be shorter).
std::vector<IndexBlockBox> SummariseIndexBlocks(const uint8_t* bytes, int64_t size);

// Calls visit(const ObjectIndexRecord&) for every index record of the layer
// whose box meets the query rectangle (edges touching count) and that has at
// most kMaxObjectPoints points, in file order, parts in list order. Records
// with more points are passed over and not counted as accepted. Returns the
// counts. The visitor is inlined into the record loop (one indirect call per
// chunk of 65,536 records, none per record). It should not throw; if it does,
// the scan ends there and its files are closed.
template <class Visitor>
IndexScanCounts ForEachIndexRecord(const MapLayerData& layer, const IndexQuery& query, Visitor&& visit) {
  struct Context {
    IndexQuery query;
    std::remove_reference_t<Visitor>* visit;
    IndexScanCounts counts;
  } context{ClampIndexQuery(query), &visit, {}};
  ForEachIndexChunk(
      layer, query,
      [](void* raw, const uint8_t* records, int64_t count) {
        Context& c = *static_cast<Context*>(raw);
        const IndexQuery q = c.query;
        int64_t accepted = 0;
        for (int64_t i = 0; i < count; ++i) {
          const uint8_t* bytes = records + i * kIndexRecordSize;
          if (IndexRecordMeetsQuery(bytes, q)) [[unlikely]] {
            const ObjectIndexRecord record = DecodeObjectIndexRecord(bytes);
            if (record.PointCount <= kMaxObjectPoints) {
              ++accepted;
              (*c.visit)(record);
            }
          }
        }
        c.counts.Examined += count;
        c.counts.Accepted += accepted;
      },
      &context);
  return context.counts;
}

// Bytes of the object record of an index record: 16 + 8 × PointCount.
inline int64_t ObjectRecordBytes(const ObjectIndexRecord& record) {
  return kObjectHeaderSize + kObjectPointSize * static_cast<int64_t>(record.PointCount);
}

// Fills buffer with the ObjectRecordBytes(record) bytes of the object record
// at record.DataOffset, from DataBuffer when the layer has one, else from
// dataFile (an open handle on the layer's ObjectsFile, kept by the caller for
// a whole scan). Returns false, leaving the buffer's content unspecified, and
// the object is to be skipped, when DataOffset is negative, the record does
// not lie wholly inside DataSize (memory) or the file (disk), the record is
// larger than capacity, or the file cannot be read.
bool ReadObjectRecord(const MapLayerData& layer, const platform::ReadOnlyFile& dataFile,
                      const ObjectIndexRecord& record, uint8_t* buffer, int64_t capacity);

// The same, opening the layer's ObjectsFile for this one record when the data
// is not in memory.
bool ReadObjectRecord(const MapLayerData& layer, const ObjectIndexRecord& record, uint8_t* buffer, int64_t capacity);

// Point i of an object record read by ReadObjectRecord (i < PointCount).
inline int32_t ObjectPointLat(const uint8_t* object, uint32_t i) {
  return platform::LoadLeI32(object + kObjectHeaderSize + kObjectPointSize * static_cast<int64_t>(i));
}
inline int32_t ObjectPointLon(const uint8_t* object, uint32_t i) {
  return platform::LoadLeI32(object + kObjectHeaderSize + kObjectPointSize * static_cast<int64_t>(i) + 4);
}

// The display name of an object as stored (raw 8-bit bytes of the seventh
// TAB-separated field of its names line), or empty when the names files are
// missing, the id is not found, or the line has fewer than seven TABs within
// its first 8,192 bytes. Always reads the disk files (names index from
// IndexFile, names file from ObjectsFile), opening both per call.
std::string LookUpObjectName(const MapLayerData& layer, int64_t objectId);
