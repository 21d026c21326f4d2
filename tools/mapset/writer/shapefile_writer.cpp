/*
 * Builds the geometry, index and attribute table of a shapefile set as byte strings in memory,
 * then writes them out. EncodeShapes grows the main file and its index side by side, while
 * EncodeDbf makes one table row per record. Nothing but their order links shapes to rows, so both
 * must be given the same records in the same order. Headers go on last, since they hold the final
 * length and the overall extent.
 */
#include "tools/mapset/writer/shapefile_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

#include "tools/mapset/writer/byte_order.h"
#include "tools/mapset/writer/output_file.h"

namespace mapset {

namespace {

struct Box {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  // False until the first point arrives, so the zeros above never count as a point; a box without
  // points stays all zero.
  bool Set = false;
  void Add(const ShapePoint& p) {
    if (!Set) {
      MinX = MaxX = p.X;
      MinY = MaxY = p.Y;
      Set = true;
      return;
    }
    MinX = std::min(MinX, p.X);
    MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxY = std::max(MaxY, p.Y);
  }
};

std::vector<ShapePoint> PreparePart(ShapeType type, const ShapePart& part) {
  std::vector<ShapePoint> points = part.Points;
  if (type != ShapeType::Polygon || points.empty()) return points;
  // Closes the ring before it is turned, so that a reversed ring still starts and ends on the same
  // point.
  if (points.front().X != points.back().X || points.front().Y != points.back().Y) points.push_back(points.front());
  const bool clockwise = RingTwiceArea(points) < 0;
  // Reverses an outer ring that runs counter-clockwise or a hole that runs clockwise. The outer
  // square (0,0), (1,0), (1,1), (0,1) has twice the area +2, so clockwise and Hole are both false
  // and it is turned.
  if (clockwise == part.Hole) std::reverse(points.begin(), points.end());
  return points;
}

void PutHeader(std::string& out, ShapeType type, int64_t fileBytes, const Box& box) {
  PutBeI32(out, kShapeFileCode);
  for (int i = 0; i < 5; ++i) PutBeI32(out, 0);
  // The length counts 16-bit words and includes the header: a file without records has 100 bytes
  // and stores 50. The fields up to here are big-endian, the following ones little-endian.
  PutBeI32(out, static_cast<int32_t>(fileBytes / 2));
  PutLeI32(out, kShapeVersion);
  PutLeI32(out, static_cast<int32_t>(type));
  PutLeF64(out, box.MinX);
  PutLeF64(out, box.MinY);
  PutLeF64(out, box.MaxX);
  PutLeF64(out, box.MaxY);
  for (int i = 0; i < 4; ++i) PutLeF64(out, 0.0);  // Z and M ranges: unused for these types
}

// Cuts text to n bytes without splitting a UTF-8 sequence.
std::string Fit(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  // text[length] is the first byte left out; while it is a continuation byte, the cut moves back.
  // "Köln" is 5 bytes in UTF-8: with n = 2 the cut falls inside the ö, so only "K" remains.
  size_t length = n;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return text.substr(0, length);
}

}  // namespace

double RingTwiceArea(const std::vector<ShapePoint>& ring) {
  // Taken about the first point: exact zero for points on one grid line,
  // and less cancellation far from the origin.
  if (ring.empty()) return 0;
  const ShapePoint& o = ring.front();
  double sum = 0;
  // Sums the triangles from the first point. A repeated closing point would add a zero term, so
  // closed and open rings give the same result; fewer than 3 points give 0.
  for (size_t i = 1; i + 1 < ring.size(); ++i)
    sum += (ring[i].X - o.X) * (ring[i + 1].Y - o.Y) - (ring[i + 1].X - o.X) * (ring[i].Y - o.Y);
  return sum;
}

ShapefileBytes EncodeShapes(ShapeType type, const std::vector<ShapeRecord>& records) {
  std::string body;
  std::string index;
  Box all;
  int32_t number = 0;
  for (const ShapeRecord& record : records) {
    std::vector<std::vector<ShapePoint>> parts;
    for (const ShapePart& part : record.Parts)
      if (!part.Points.empty()) parts.push_back(PreparePart(type, part));

    std::string content;
    // A record without points still takes a number and an index entry, which keeps later shapes in
    // step with their table rows.
    if (parts.empty() || type == ShapeType::Null) {
      PutLeI32(content, static_cast<int32_t>(ShapeType::Null));
    } else {
      Box box;
      int32_t pointCount = 0;
      for (const auto& part : parts) {
        for (const ShapePoint& p : part) box.Add(p), all.Add(p);
        pointCount += static_cast<int32_t>(part.size());
      }
      PutLeI32(content, static_cast<int32_t>(type));
      PutLeF64(content, box.MinX);
      PutLeF64(content, box.MinY);
      PutLeF64(content, box.MaxX);
      PutLeF64(content, box.MaxY);
      PutLeI32(content, static_cast<int32_t>(parts.size()));
      PutLeI32(content, pointCount);
      int32_t start = 0;
      // Each part is stored as the index of its first point: parts of 5 and 4 points give 0 and 5.
      for (const auto& part : parts) {
        PutLeI32(content, start);
        start += static_cast<int32_t>(part.size());
      }
      for (const auto& part : parts) {
        for (const ShapePoint& p : part) {
          PutLeF64(content, p.X);
          PutLeF64(content, p.Y);
        }
      }
    }
    // Offsets are in words too. A first record starts at byte 100 and is indexed as 50; if it is a
    // null shape, its 8-byte record header and 4 bytes of content put the next one at byte 112,
    // indexed as 56.
    const int64_t offset = kShapeHeaderBytes + static_cast<int64_t>(body.size());
    // The word counts must fit an int32, which sets the limit at twice INT32_MAX bytes.
    if (offset + 8 + static_cast<int64_t>(content.size()) > int64_t{INT32_MAX} * 2)
      throw std::length_error("shapefile over 4 GiB");
    PutBeI32(body, ++number);
    // The content length leaves out the 8 bytes of record header.
    PutBeI32(body, static_cast<int32_t>(content.size() / 2));
    body += content;
    PutBeI32(index, static_cast<int32_t>(offset / 2));
    PutBeI32(index, static_cast<int32_t>(content.size() / 2));
  }

  ShapefileBytes out;
  PutHeader(out.Shp, type, kShapeHeaderBytes + static_cast<int64_t>(body.size()), all);
  out.Shp += body;
  PutHeader(out.Shx, type, kShapeHeaderBytes + static_cast<int64_t>(index.size()), all);
  out.Shx += index;
  return out;
}

std::string EncodeDbf(const std::vector<DbfField>& fields, const std::vector<ShapeRecord>& records, ShapeDate date) {
  int recordLength = 1;  // the deletion flag
  for (const DbfField& f : fields) recordLength += f.Length;
  // A 32-byte head, 32 bytes per field and the closing 0x0D. Two fields of 10 and 5 characters
  // give a header of 97 bytes and rows of 16.
  const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;

  std::string out;
  out.push_back(0x03);  // dBASE III without memo
  out.push_back(static_cast<char>(date.Year - 1900));
  out.push_back(static_cast<char>(date.Month));
  out.push_back(static_cast<char>(date.Day));
  PutLeU32(out, static_cast<uint32_t>(records.size()));
  PutLeU16(out, static_cast<uint16_t>(headerLength));
  PutLeU16(out, static_cast<uint16_t>(recordLength));
  out.append(20, '\0');
  for (const DbfField& f : fields) {
    std::string name = f.Name.substr(0, 10);
    // Cut to 10 and filled to 11, so at least one zero byte ends the name.
    name.resize(11, '\0');
    out += name;
    out.push_back(f.Type);
    out.append(4, '\0');
    out.push_back(static_cast<char>(f.Length));
    out.push_back(static_cast<char>(f.Decimals));
    out.append(14, '\0');
  }
  out.push_back(0x0D);
  for (const ShapeRecord& r : records) {
    out.push_back(' ');  // not deleted
    for (size_t i = 0; i < fields.size(); ++i) {
      const DbfField& f = fields[i];
      // A missing value becomes blanks. Fit keeps the value within f.Length, so the pad length
      // below cannot go negative. Both count bytes, not characters.
      const std::string value = Fit(i < r.Values.size() ? r.Values[i] : std::string(), static_cast<size_t>(f.Length));
      const std::string pad(static_cast<size_t>(f.Length) - value.size(), ' ');
      // Numbers are set to the right, other types to the left.
      out += f.Type == 'N' ? pad + value : value + pad;
    }
  }
  out.push_back(0x1A);
  return out;
}

void WriteShapefileSet(const std::string& shpPath, ShapeType type, const std::vector<DbfField>& fields,
                       const std::vector<ShapeRecord>& records, ShapeDate date) {
  // Drops the last four characters unchecked, so the path should end in ".shp".
  const std::string stem = shpPath.size() > 4 ? shpPath.substr(0, shpPath.size() - 4) : shpPath;
  // Encoded before the first file is opened, so a length_error leaves existing files untouched.
  const ShapefileBytes shapes = EncodeShapes(type, records);
  WriteWholeFile(stem + ".shp", shapes.Shp);
  WriteWholeFile(stem + ".shx", shapes.Shx);
  WriteWholeFile(stem + ".dbf", EncodeDbf(fields, records, date));
  WriteWholeFile(stem + ".prj",
                 "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                 "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
  WriteWholeFile(stem + ".cpg", "UTF-8");
}

}  // namespace mapset
