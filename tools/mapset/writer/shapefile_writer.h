#pragma once
// ESRI shapefiles of polylines and polygons: the main file (.shp), its index
// (.shx), the attribute table (.dbf) and the small companions (.prj with the
// WGS 84 coordinate system, .cpg naming the text encoding of the table), so
// that ordinary GIS tools open what the viewer draws.

#include <cstdint>
#include <string>
#include <vector>

namespace mapset {

enum class ShapeType : int32_t { Null = 0, PolyLine = 3, Polygon = 5 };

inline constexpr int32_t kShapeFileCode = 9994;
inline constexpr int32_t kShapeVersion = 1000;
inline constexpr int64_t kShapeHeaderBytes = 100;

struct ShapePoint {
  double X = 0;  // longitude, degrees
  double Y = 0;  // latitude, degrees
};

// A line or ring. Polygon rings are closed and turned by the writer: outer
// rings clockwise, holes counter-clockwise, as the format tells them apart.
struct ShapePart {
  std::vector<ShapePoint> Points;
  bool Hole = false;
};

// A record without parts is written as a null shape.
struct ShapeRecord {
  std::vector<ShapePart> Parts;
  std::vector<std::string> Values;  // one per attribute field, UTF-8
};

// Twice the signed area of a ring, closed or not; negative when it turns
// clockwise (x east, y north).
double RingTwiceArea(const std::vector<ShapePoint>& ring);

struct DbfField {
  std::string Name;  // at most 10 characters
  char Type = 'C';   // 'C' text, 'N' number
  int Length = 0;    // [characters] 1 to 254
  int Decimals = 0;
};

struct ShapeDate {
  int Year = 2000, Month = 1, Day = 1;
};

struct ShapefileBytes {
  std::string Shp;
  std::string Shx;
};

// The main file and its index, all records of one type.
ShapefileBytes EncodeShapes(ShapeType type, const std::vector<ShapeRecord>& records);

// The attribute table of the records (dBASE III, one row per record).
std::string EncodeDbf(const std::vector<DbfField>& fields, const std::vector<ShapeRecord>& records, ShapeDate date);

// Writes shpPath and its .shx, .dbf, .prj and .cpg beside it.
void WriteShapefileSet(const std::string& shpPath, ShapeType type, const std::vector<DbfField>& fields,
                       const std::vector<ShapeRecord>& records, ShapeDate date);

}  // namespace mapset
