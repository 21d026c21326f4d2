#pragma once
// Polylines and polygons from the main file (.shp) of a shapefile set, as the
// boundary layers draw them. Records are walked one after another; a record
// whose box misses the query rectangle is passed over before any of its
// points is touched, and every part of the others goes to a visitor.
//
// Every field is read with an explicit byte order and every size and offset
// is checked against the bytes at hand: damaged files give fewer parts, never
// a read outside the buffer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct MapLayerData;

// Shape types of the records.
enum : int32_t {
  kShapeNull = 0,
  kShapePolyLine = 3,
  kShapePolygon = 5,
};

// The rectangle the caller draws, in world units (degrees × 10^7).
struct ShapeQuery {
  int64_t MinLat = 0;
  int64_t MinLon = 0;
  int64_t MaxLon = 0;
  int64_t MaxLat = 0;
};

// One part of a polyline or polygon record: Count points (Count >= 1), read
// in place from the file's bytes.
class ShapePart {
public:
  int32_t Type = 0;                 // kShapePolyLine or kShapePolygon
  int32_t Count = 0;                // points
  const uint8_t* Points = nullptr;  // Count pairs of little-endian doubles, X then Y

  // Point i in world units: degrees × 10^7 as a double, not rounded. NaN and
  // infinite values are handed over as the file holds them.
  double Lon(int32_t i) const;
  double Lat(int32_t i) const;
};

class ShapePartVisitor {
public:
  virtual ~ShapePartVisitor() = default;
  virtual void Part(const ShapePart& part) = 0;
};

// What a walk met, for tests and benchmarks.
struct ShapeWalkCounts {
  int64_t Records = 0;  // record headers reached
  int64_t Drawn = 0;    // polyline and polygon records whose box met the query
  int64_t Skipped = 0;  // records passed over as damaged (counts that do not fit)
  int64_t Resyncs = 0;  // times the walk had to find the next record again
};

// The .shx index bytes beside a main file, fetched only when the walk needs
// them; empty when there is no index.
using ShapeIndexSource = std::function<std::string_view()>;

// Walks the records of a whole main file held in `data` (size bytes). Returns
// 0 when the header is sound (file code 9994, below 4 GiB, its length field
// twice equal to size), else -1 without visiting anything.
//
// A record whose number, content length or shape type shows that the walk is
// not at the next record (real files may hold unused bytes between records)
// is looked up in the index when `index` gives one, else searched for forward
// by its record number. Records of other types than 0, 3 and 5 write the line
// "shape type = %i" and are passed over.
int WalkShapeRecords(const uint8_t* data, int64_t size, const ShapeQuery& query, ShapePartVisitor& visitor,
                     const ShapeIndexSource& index = {}, ShapeWalkCounts* counts = nullptr);

// The records of a whole main file as the walk meets them, listed once so
// that later walks of the same bytes test each record's box without touching
// the record: in a large states file that is a cache miss per record and
// frame, whatever the view shows.
struct ShapeRecordList {
  enum Kind : int32_t {
    kOtherType,  // logged and passed over
    kSkipped,    // too short for a box, or a box that cannot be compared
    kBoxed,      // a polyline or polygon with its box
  };
  struct Entry {
    int64_t Offset = 0;  // of the record header
    int64_t End = 0;     // offset after the record
    int32_t Type = 0;
    Kind What = kSkipped;
    double Box[4] = {};  // XMin, YMin, XMax, YMax [degrees] as the record holds them (kBoxed)
  };
  bool Sound = false;          // the header was sound
  std::vector<Entry> Entries;  // in walk order; null shapes are only counted
  int64_t NullRecords = 0;
  int64_t Resyncs = 0;
};

// Lists the records of `data` as WalkShapeRecords meets them.
ShapeRecordList ListShapeRecords(const uint8_t* data, int64_t size, const ShapeIndexSource& index = {});

// WalkShapeRecords over the bytes that `list` was made from, its records
// taken from the list: the same parts in the same order, the same counts
// and lines, and -1 for an unsound header.
int WalkShapeRecords(const uint8_t* data, int64_t size, const ShapeRecordList& list, const ShapeQuery& query,
                     ShapePartVisitor& visitor, ShapeWalkCounts* counts = nullptr);

// The list of the records of the layer's DataBuffer, with the index beside
// its file; null when the buffer is empty. For the loader, right after it
// filled the buffer. Throws std::bad_alloc when memory runs out.
std::shared_ptr<const ShapeRecordList> ListLayerShapeRecords(const MapLayerData& layer);

// The layer's shapefile: from its DataBuffer when the loader put it in memory
// (through its ShapeRecords when it has them), else mapped from disk. Returns
// -1 when ShapeFile cannot be opened (no timing line) or its header is
// unsound; 0 otherwise. Writes the timing line "whole time = %i ms for shape
// file ( %s )" after opening. Reads the layer only; safe in the layer's
// drawing thread while other layers draw.
int ReadShapefile(const MapLayerData& layer, const ShapeQuery& query, ShapePartVisitor& visitor,
                  ShapeWalkCounts* counts = nullptr);
