#pragma once
// Reading shapefile sets (.shp with its .shx index and .dbf table) of
// polylines and polygons, so that borders and land from elsewhere can be
// imported into a map set. Damaged records are skipped, not fatal: a border
// file with one broken line is still worth drawing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapset/writer/shapefile_writer.h"

namespace mapset {

struct ShapeFileData {
  ShapeType Type = ShapeType::Null;  // from the .shp header
  std::vector<DbfField> Fields;      // from the .dbf, empty without one
  // One per record read. Values hold one trimmed text per field, taken from
  // the table row of the record's place in the file (empty past the table's
  // end); polygon parts have Hole set from their turning direction.
  std::vector<ShapeRecord> Records;
  int64_t Skipped = 0;  // records that could not be read (damaged, other shape type)
  // What went wrong without stopping the read (a damaged table, a broken
  // index, records lost), for the caller to print; empty when all is well.
  std::string Warning;
};

// From bytes (for tests and fuzzing); shx and dbf may be empty. False with
// error set when the main file is not a shapefile of lines, polygons or null
// shapes; out is cleared first either way.
bool DecodeShapeFileSet(std::string_view shp, std::string_view shx, std::string_view dbf, ShapeFileData& out,
                        std::string& error);

// Reads shpPath and, beside it, the .shx and .dbf of the same base name when
// present.
bool ReadShapeFileSet(const std::string& shpPath, ShapeFileData& out, std::string& error);

}  // namespace mapset
