// Fuzz target for reading shapefile sets and clipping what was read. The
// first byte picks the mode: even, the rest is cut into a main file, an index
// and a table at two lengths read from the input, the first two given a valid
// header in front when the mode says so; odd, the rest describes a
// few lines or polygons with attributes, which are written, read back (all
// must come back), then damaged at places the input names and read again.
// Whatever is read must hold together (one value per field, finite points),
// and its clipped shapes must lie in the box, rings closed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapset/import/shape_clip.h"
#include "tools/mapset/import/shape_reader.h"
#include "tools/mapset/writer/byte_order.h"

namespace {

using namespace mapset;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  size_t Length(size_t limit) { return (Byte() | (size_t{Byte()} << 8)) % (limit + 1); }
};

void CheckRead(const ShapeFileData& data) {
  for (const ShapeRecord& r : data.Records) {
    if (r.Values.size() != data.Fields.size()) std::abort();
    for (const ShapePart& part : r.Parts) {
      if (part.Points.empty()) std::abort();
      if (data.Type != ShapeType::Polygon && part.Hole) std::abort();
      for (const ShapePoint& p : part.Points)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) std::abort();
    }
  }
  if (data.Skipped < 0) std::abort();
}

bool InBox(const ShapePoint& p, const ClipBox& box) {
  return p.X >= box.MinX && p.X <= box.MaxX && p.Y >= box.MinY && p.Y <= box.MaxY;
}

void CheckClip(const ShapeFileData& data, const ClipBox& box) {
  // Each part on its own: rings closed with an area's worth of points,
  // pieces real lines.
  for (const ShapeRecord& r : data.Records) {
    for (const ShapePart& part : r.Parts) {
      if (data.Type == ShapeType::Polygon) {
        const std::optional<ShapePart> ring = ClipRing(part, box);
        if (!ring) continue;
        const auto& pts = ring->Points;
        if (ring->Hole != part.Hole || pts.size() < 4 || pts.front().X != pts.back().X || pts.front().Y != pts.back().Y)
          std::abort();
        for (const ShapePoint& p : pts)
          if (!InBox(p, box)) std::abort();
      } else {
        for (const ShapePart& piece : ClipPolyline(part, box)) {
          if (piece.Points.size() < 2) std::abort();
          for (const ShapePoint& p : piece.Points)
            if (!InBox(p, box)) std::abort();
        }
      }
    }
  }
  // Whole records: records wholly inside come through as they are, so only
  // the box and the values are common to all.
  const ShapeFileData clipped = ClipShapes(data, box);
  if (clipped.Records.size() > data.Records.size() || clipped.Fields.size() != data.Fields.size()) std::abort();
  for (const ShapeRecord& r : clipped.Records) {
    if (r.Parts.empty() || r.Values.size() != data.Fields.size()) std::abort();
    for (const ShapePart& part : r.Parts)
      for (const ShapePoint& p : part.Points)
        if (!InBox(p, box)) std::abort();
  }
}

void Read(std::string_view shp, std::string_view shx, std::string_view dbf, const ClipBox& box) {
  ShapeFileData data;
  std::string error;
  if (!DecodeShapeFileSet(shp, shx, dbf, data, error)) {
    if (error.empty() || !data.Records.empty()) std::abort();
    return;
  }
  CheckRead(data);
  CheckClip(data, box);
}

std::string Header(ShapeType type, size_t bodyBytes) {
  std::string out;
  PutBeI32(out, kShapeFileCode);
  out.append(20, '\0');
  PutBeI32(out, static_cast<int32_t>((bodyBytes + 100) / 2));
  PutLeI32(out, kShapeVersion);
  PutLeI32(out, static_cast<int32_t>(type));
  out.append(64, '\0');
  return out;
}

// Small coordinates on a half-degree grid, so that points often fall on the
// box's edges and on each other.
double Coordinate(Input& in) { return static_cast<int8_t>(in.Byte()) * 0.5; }

void Built(Input& in, const ClipBox& box) {
  const ShapeType type = in.Byte() & 1 ? ShapeType::Polygon : ShapeType::PolyLine;
  const std::vector<DbfField> fields = {{"NAME", 'C', 4, 0}, {"NUM", 'N', 3, 0}};
  std::vector<ShapeRecord> records(in.Byte() % 6);
  for (ShapeRecord& r : records) {
    r.Parts.resize(in.Byte() % 3);
    for (ShapePart& part : r.Parts) {
      part.Hole = in.Byte() & 1;
      part.Points.resize(in.Byte() % 7);
      for (ShapePoint& p : part.Points) p = {Coordinate(in), Coordinate(in)};
    }
    r.Values = {std::string(1 + in.Byte() % 4, static_cast<char>('a' + in.Byte() % 26)), std::to_string(in.Byte())};
  }
  const ShapefileBytes shapes = EncodeShapes(type, records);
  std::string files[3] = {shapes.Shp, shapes.Shx, EncodeDbf(fields, records, ShapeDate{})};

  ShapeFileData clean;
  std::string error;
  if (!DecodeShapeFileSet(files[0], files[1], files[2], clean, error)) std::abort();
  if (clean.Type != type || clean.Skipped != 0 || !clean.Warning.empty() || clean.Records.size() != records.size())
    std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (clean.Records[i].Values != records[i].Values) std::abort();
  CheckRead(clean);
  CheckClip(clean, box);

  while (in.More()) {
    std::string& file = files[in.Byte() % 3];
    const size_t at = in.Length(65535);
    const uint8_t value = in.Byte();
    if (!file.empty()) file[at % file.size()] = static_cast<char>(value);
    if (value == 0xFF) file.resize(at % (file.size() + 1));
  }
  Read(files[0], files[1], files[2], box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t mode = in.Byte();
  ClipBox box{Coordinate(in), Coordinate(in), 0, 0};
  box.MaxX = box.MinX + (in.Byte() % 64) * 0.5;
  box.MaxY = box.MinY + (in.Byte() % 64) * 0.5;
  if (mode & 1) {
    Built(in, box);
    return 0;
  }
  // Random bytes rarely start like a shapefile: the mode can put a valid
  // header in front of the main file and the index.
  const ShapeType type = (mode & 8) ? ShapeType::PolyLine : (mode & 16) ? ShapeType::Polygon : ShapeType::Null;
  const size_t a = in.Length(65535), b = in.Length(65535);
  const std::string_view rest(reinterpret_cast<const char*>(data + in.at), size - in.at);
  std::string shp(rest.substr(0, a % (rest.size() + 1)));
  std::string shx(rest.substr(shp.size(), b % (rest.size() - shp.size() + 1)));
  const std::string_view dbf = rest.substr(shp.size() + shx.size());
  if (mode & 2) shp = Header(type, shp.size()) + shp;
  if (mode & 4) shx = Header(type, shx.size()) + shx;
  Read(shp, shx, dbf, box);
  return 0;
}
