/*
 * Decodes a polyline or polygon shapefile, with its optional index and attribute table, into a
 * ShapeFileData. ReadShapeFileSet loads the files and passes their bytes to DecodeShapeFileSet,
 * which runs Decode and turns exceptions into an error text. Decode checks the main header, reads
 * the table's layout, then finds the records through the index or, failing that, by walking from
 * one to the next. A bad main header fails the whole read, while trouble in the index, the table
 * or single records only adds to the warning or the skip count. The loads do not check bounds
 * themselves, so each size test has to stay ahead of the reads it covers.
 */
#include "tools/mapset/import/shape_reader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace mapset {

namespace {

constexpr int64_t kHeader = kShapeHeaderBytes;
constexpr int64_t kPolyFixed = 44;  // [bytes] shape type, box, part and point counts

// No bounds check: the caller must have made sure that the bytes to be loaded from here lie within
// the buffer.
const unsigned char* At(std::string_view bytes, int64_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

int64_t Size(std::string_view bytes) { return static_cast<int64_t>(bytes.size()); }

void Warn(std::string& warning, const std::string& text) {
  if (!warning.empty()) warning += "; ";
  warning += text;
}

// Where the records of a main or index file end: the header's length when
// it stops short of the real size (what follows is not ours), the real size
// when the header claims more (a cut-off file) or less than a header.
int64_t UsableEnd(std::string_view bytes, const char* what, std::string& warning) {
  const int64_t size = Size(bytes);
  // Lengths in these files count 16-bit words, so a stored 50 means 100 bytes. Doubling in 64 bits
  // cannot overflow. The caller must have checked that the header is complete.
  const int64_t declared = int64_t{2} * platform::LoadBeI32(At(bytes, 24));
  if (declared == size) return size;
  if (declared >= kHeader && declared < size) {
    Warn(warning,
         std::string(what) + ": " + std::to_string(size - declared) + " bytes after the length in its header ignored");
    return declared;
  }
  Warn(warning, std::string(what) + ": header length " + std::to_string(declared) + " bytes, the file has " +
                    std::to_string(size));
  return size;
}

enum class Decoded { Ok, Damaged, OtherType };

// The record content at [content, content + bytes) of the main file, all
// within the buffer (the caller checked).
Decoded DecodeRecord(std::string_view shp, int64_t content, int64_t bytes, ShapeType fileType, ShapeRecord& record) {
  if (bytes < 4) return Decoded::Damaged;
  const int32_t type = platform::LoadLeI32(At(shp, content));
  // A null shape is a good record without parts; it is kept together with its attributes.
  if (type == static_cast<int32_t>(ShapeType::Null)) return Decoded::Ok;
  if (type != static_cast<int32_t>(fileType) || fileType == ShapeType::Null) return Decoded::OtherType;
  if (bytes < kPolyFixed) return Decoded::Damaged;
  // The type takes 4 bytes and the box four doubles, which puts the counts at 36 and 40. They are
  // held in 64 bits so that the size sum below cannot overflow: 1 part with 4 points needs 44 + 4
  // + 64 = 112 bytes.
  const int64_t parts = platform::LoadLeI32(At(shp, content + 36));
  const int64_t points = platform::LoadLeI32(At(shp, content + 40));
  // The counts are capped by the content before anything is allocated.
  if (parts < 0 || points < 0 || kPolyFixed + 4 * parts + 16 * points > bytes) return Decoded::Damaged;
  // Both counts may be zero, which gives an empty shape; parts without points or points without
  // parts are damage.
  if ((parts == 0) != (points == 0)) return Decoded::Damaged;

  std::vector<int64_t> starts(static_cast<size_t>(parts));
  for (int64_t p = 0; p < parts; ++p) {
    starts[p] = platform::LoadLeI32(At(shp, content + kPolyFixed + 4 * p));
    // Starting at 0 and strictly rising, the starts give each part at least one point and each
    // point exactly one part. With starts 0 and 5 and 12 points, the parts get 5 and 7.
    const bool rising = p == 0 ? starts[p] == 0 : starts[p] > starts[p - 1];
    if (!rising || starts[p] >= points) return Decoded::Damaged;
  }
  const int64_t first = content + kPolyFixed + 4 * parts;
  record.Parts.resize(static_cast<size_t>(parts));
  for (int64_t p = 0; p < parts; ++p) {
    const int64_t end = p + 1 < parts ? starts[p + 1] : points;
    ShapePart& part = record.Parts[p];
    part.Points.reserve(static_cast<size_t>(end - starts[p]));
    for (int64_t i = starts[p]; i < end; ++i) {
      const ShapePoint point{platform::LoadLeF64(At(shp, first + 16 * i)),
                             platform::LoadLeF64(At(shp, first + 16 * i + 8))};
      // One infinite or NaN coordinate rejects the whole record; the parts filled so far are
      // dropped by the caller.
      if (!std::isfinite(point.X) || !std::isfinite(point.Y)) return Decoded::Damaged;
      part.Points.push_back(point);
    }
    // Outer rings turn clockwise, holes the other way; a ring without area
    // is taken for an outer one.
    part.Hole = fileType == ShapeType::Polygon && RingTwiceArea(part.Points) > 0;
  }
  return Decoded::Ok;
}

// Bytes is a view into the caller's table data, which must outlive this object. Unless Valid is
// set, Fields is empty and Rows is 0, so records get no values.
struct Table {
  std::vector<DbfField> Fields;
  std::string_view Bytes;
  int64_t HeaderLength = 0, RowLength = 0, Rows = 0;
  bool Valid = false;
};

Table ReadTableHeader(std::string_view dbf, std::string& warning) {
  Table table;
  // Without a table there is nothing to warn about: the shapes are read without attributes.
  if (dbf.empty()) return table;
  const int64_t size = Size(dbf);
  if (size < 32) {
    Warn(warning, "table: " + std::to_string(size) + " bytes, shorter than its header; attributes left out");
    return table;
  }
  const int64_t rows = platform::LoadLeU32(At(dbf, 4));
  const int64_t headerLength = platform::LoadLeU16(At(dbf, 8));
  const int64_t rowLength = platform::LoadLeU16(At(dbf, 10));
  std::string problem;
  int64_t at = 32;
  int64_t fieldsLength = 1;  // the deletion flag
  std::vector<DbfField> fields;
  // Descriptors are 32 bytes each and end at a 0x0D byte.
  for (; at < headerLength && at < size && dbf[static_cast<size_t>(at)] != 0x0D; at += 32) {
    // A descriptor that is cut off leaves the position on a byte other than 0x0D, which the checks
    // below report as a problem.
    if (at + 32 > headerLength || at + 32 > size) break;
    DbfField field;
    const unsigned char* d = At(dbf, at);
    // The name ends at its first zero byte, or fills all 11 bytes when there is none.
    field.Name.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(std::find(d, d + 11, 0) - d));
    field.Type = static_cast<char>(d[11]);
    field.Length = d[16];
    field.Decimals = d[17];
    fieldsLength += field.Length;
    fields.push_back(std::move(field));
  }
  // The order matters: once the header is known to fit, the size left for rows cannot be negative.
  // With one field of 10 bytes the header takes 32 + 32 + 1 = 65 bytes and a row 11, so a file of
  // 340 bytes holds (340 - 65) / 11 = 25 rows and a claim of 26 is refused. Any problem drops the
  // whole table, not single fields.
  if (headerLength > size) problem = "header length " + std::to_string(headerLength) + " bytes past the file's end";
  else if (at >= headerLength || at >= size || dbf[static_cast<size_t>(at)] != 0x0D)
    problem = "field descriptors do not end within the header";
  else if (fieldsLength > rowLength)
    problem = "fields of " + std::to_string(fieldsLength) + " bytes in rows of " + std::to_string(rowLength);
  else if (rows > 0 && rowLength > 0 && (size - headerLength) / rowLength < rows)
    problem = std::to_string(rows) + " rows do not fit the file";
  if (!problem.empty()) {
    Warn(warning, "table: " + problem + "; attributes left out");
    return table;
  }
  table.Fields = std::move(fields);
  table.Bytes = dbf;
  table.HeaderLength = headerLength;
  table.RowLength = rowLength;
  table.Rows = rows;
  table.Valid = true;
  return table;
}

// The trimmed values of one row; empty texts past the table's end.
std::vector<std::string> RowValues(const Table& table, int64_t row) {
  // Sized by the fields even when the row is missing, so that each record has one value per field.
  std::vector<std::string> values(table.Fields.size());
  if (!table.Valid || row < 0 || row >= table.Rows) return values;
  // The 1 steps over the deletion flag. With a header of 65 bytes and rows of 11, the values of
  // row 2 start at 65 + 22 + 1 = 88.
  int64_t at = table.HeaderLength + row * table.RowLength + 1;
  for (size_t f = 0; f < table.Fields.size(); ++f) {
    std::string_view value = table.Bytes.substr(static_cast<size_t>(at), static_cast<size_t>(table.Fields[f].Length));
    at += table.Fields[f].Length;
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // Numbers are padded on the left, so their leading spaces go too; in other types leading
    // spaces are kept as part of the value.
    const char type = table.Fields[f].Type;
    if (type == 'N' || type == 'F')
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    values[f] = std::string(value);
  }
  return values;
}

// The record places an index lists, or nothing when it does not belong to
// the main file (then the records are walked one after another).
bool ReadIndex(std::string_view shx, std::string_view shp, std::vector<int64_t>& offsets, std::string& warning) {
  if (shx.empty()) return false;
  // The size test comes first because the loads after it need a whole header. The main file's
  // header must already have been checked by the caller.
  if (Size(shx) < kHeader || platform::LoadBeI32(At(shx, 0)) != kShapeFileCode ||
      platform::LoadLeI32(At(shx, 32)) != platform::LoadLeI32(At(shp, 32))) {
    Warn(warning, "index: damaged or of another file, records read one after another");
    return false;
  }
  // Kept apart until the index is accepted, so that a rejected one gives a single warning.
  std::string indexWarning;
  const int64_t end = UsableEnd(shx, "index", indexWarning);
  // An entry holds an offset and a length, 4 bytes each; a partial entry at the end is dropped, so
  // 130 bytes give 3 entries.
  const int64_t entries = (end - kHeader) / 8;
  if (entries == 0 && Size(shp) > kHeader) {
    Warn(warning, "index: no entries for a file with records, records read one after another");
    return false;
  }
  if (!indexWarning.empty()) Warn(warning, indexWarning);
  offsets.reserve(static_cast<size_t>(entries));
  // Only the offsets are taken, and unchecked: Decode tests each against the main file and reads
  // the length from the record itself.
  for (int64_t e = 0; e < entries; ++e) offsets.push_back(int64_t{2} * platform::LoadBeI32(At(shx, kHeader + 8 * e)));
  return true;
}

bool Decode(std::string_view shp, std::string_view shx, std::string_view dbf, ShapeFileData& out, std::string& error) {
  // Has to come before anything else, as the header loads here, in UsableEnd and in ReadIndex rely
  // on these 100 bytes.
  if (Size(shp) < kHeader) {
    error = std::to_string(shp.size()) + " bytes, shorter than the 100-byte header of a shapefile";
    return false;
  }
  const int32_t code = platform::LoadBeI32(At(shp, 0));
  if (code != kShapeFileCode) {
    error = "file code " + std::to_string(code) + " instead of 9994: not a shapefile";
    return false;
  }
  const int32_t type = platform::LoadLeI32(At(shp, 32));
  if (type != 0 && type != 3 && type != 5) {
    error = "shape type " + std::to_string(type) + ": only polylines (3), polygons (5) and null shapes (0) are read";
    return false;
  }
  out.Type = static_cast<ShapeType>(type);
  const int32_t version = platform::LoadLeI32(At(shp, 28));
  if (version != kShapeVersion) Warn(out.Warning, "version " + std::to_string(version) + " instead of 1000");
  const int64_t end = UsableEnd(shp, "main file", out.Warning);

  const Table table = ReadTableHeader(dbf, out.Warning);
  // Copied, not moved, because RowValues still needs the table's own fields for each record.
  out.Fields = table.Fields;

  int64_t otherType = 0, damaged = 0;
  // Row is the record's place in the file, so that a skipped record does not
  // shift the attributes of the ones after it.
  auto take = [&](int64_t content, int64_t bytes, int64_t row) {
    ShapeRecord record;
    const Decoded result = DecodeRecord(shp, content, bytes, out.Type, record);
    if (result == Decoded::OtherType) ++otherType;
    if (result == Decoded::Damaged) ++damaged;
    if (result != Decoded::Ok) return;
    record.Values = RowValues(table, row);
    out.Records.push_back(std::move(record));
  };

  std::vector<int64_t> offsets;
  int64_t places = 0;  // records found, read or not
  if (ReadIndex(shx, shp, offsets, out.Warning)) {
    // The index finds records behind unused bytes, which a walk cannot.
    for (const int64_t offset : offsets) {
      // Counted before the checks, so that a damaged entry still uses up its table row.
      ++places;
      // The 8 bytes are the record header, a record number and a content length, which must fit
      // before the length is read.
      if (offset < kHeader || offset > end - 8) {
        ++damaged;
        continue;
      }
      const int64_t bytes = int64_t{2} * platform::LoadBeI32(At(shp, offset + 4));
      if (bytes < 0 || bytes > end - offset - 8) {
        ++damaged;
        continue;
      }
      take(offset + 8, bytes, places - 1);
    }
  } else {
    for (int64_t at = kHeader; at < end;) {
      // Fewer than 8 bytes left cannot hold a record header; -1 sends them to the branch for
      // unreadable records.
      const int64_t bytes = end - at >= 8 ? int64_t{2} * platform::LoadBeI32(At(shp, at + 4)) : -1;
      // Content must at least hold the shape type. The lower limit also makes the walk move on by
      // 12 bytes or more each time, so it ends.
      if (bytes < 4 || bytes > end - at - 8) {
        // Nothing tells where the next record would start; the table's rows
        // tell how many were lost when there is one.
        const int64_t lost = std::max<int64_t>(1, table.Rows - places);
        damaged += lost;
        Warn(out.Warning, "no record readable at byte " + std::to_string(at) + " of " + std::to_string(end) +
                              ", the rest of the file left out (no usable index)");
        break;
      }
      ++places;
      take(at + 8, bytes, places - 1);
      // The walk goes on behind a record even when its content was rejected, since its length was
      // plausible: a record at 100 with 112 bytes of content is followed by one at 220.
      at += 8 + bytes;
    }
  }
  out.Skipped = otherType + damaged;
  if (damaged > 0) Warn(out.Warning, std::to_string(damaged) + " damaged records skipped");
  if (otherType > 0) Warn(out.Warning, std::to_string(otherType) + " records of another shape type skipped");
  if (table.Valid && table.Rows != places)
    Warn(out.Warning, "table: " + std::to_string(table.Rows) + " rows for " + std::to_string(places) + " records");
  return true;
}

// The companion file beside the main one: same base name, extension in the
// main file's letter case, the other case as a second try.
std::string Companion(const std::string& shpPath, const char* lower, const char* upper, std::string& warning) {
  std::string stem = shpPath;
  bool upperCase = false;
  // Only a known extension is cut off, so "borders.shp" gives the stem "borders".
  if (shpPath.size() > 4 && shpPath[shpPath.size() - 4] == '.') {
    const std::string ext = shpPath.substr(shpPath.size() - 3);
    upperCase = ext == "SHP";
    if (ext == "shp" || ext == "SHP") stem.resize(shpPath.size() - 4);
  }
  for (const char* ext : {upperCase ? upper : lower, upperCase ? lower : upper}) {
    const std::string path = stem + ext;
    if (!platform::PathExists(path)) continue;
    std::string bytes;
    // An unreadable file ends the search without trying the other case. The empty result is
    // treated by the decoder like a missing file, and the warning tells the two apart.
    if (platform::ReadWholeFile(path, bytes)) return bytes;
    Warn(warning, path + " cannot be read");
    return {};
  }
  return {};
}

}  // namespace

// The output is reset at the start and again after a failure, so a caller never sees records from
// a decode that broke off. The handler for bad_alloc must stand before the one for its base class.
bool DecodeShapeFileSet(std::string_view shp, std::string_view shx, std::string_view dbf, ShapeFileData& out,
                        std::string& error) {
  out = ShapeFileData();
  try {
    if (Decode(shp, shx, dbf, out, error)) return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  out = ShapeFileData();
  return false;
}

bool ReadShapeFileSet(const std::string& shpPath, ShapeFileData& out, std::string& error) {
  out = ShapeFileData();
  try {
    std::string shp;
    if (!platform::ReadWholeFile(shpPath, shp)) {
      error = "cannot read '" + shpPath + "'";
      return false;
    }
    // Collected separately because DecodeShapeFileSet resets the output, its warning included; the
    // two are joined after the decode, file trouble first.
    std::string warning;
    const std::string shx = Companion(shpPath, ".shx", ".SHX", warning);
    const std::string dbf = Companion(shpPath, ".dbf", ".DBF", warning);
    if (!DecodeShapeFileSet(shp, shx, dbf, out, error)) return false;
    if (!warning.empty()) out.Warning = out.Warning.empty() ? warning : warning + "; " + out.Warning;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  out = ShapeFileData();
  return false;
}

}  // namespace mapset
