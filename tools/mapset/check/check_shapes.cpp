// A shapefile: the main file's header and records, and its index and
// attribute table where they are present.
#include <cmath>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "tools/mapset/check/checker.h"

namespace mapset {

namespace {

// Checks a shapefile by walking its records the way a sequential reader does and comparing the
// result with the companion files. CheckShapefile loads the main file, follows the record lengths
// from the end of the header and notes each record's place, with CheckPolyRecord looking into
// lines and polygons. The places found are then held against the .shx in CheckIndexFile, and their
// number against the .dbf rows in CheckTable. Record headers and index entries are big-endian and
// count 16-bit words, while shape contents are little-endian.
constexpr int64_t kHeader = 100;  // [bytes]

// Offset is in bytes, so an index entry must be doubled before it is compared; Words is kept as
// stored and compares directly.
struct ShapeRecordPlace {
  int64_t Offset;  // [bytes] of the record header
  int32_t Words;   // content length in 16-bit words
};

// Does no range check, so callers test the size before they read through the pointer.
const unsigned char* At(const std::string& bytes, int64_t offset) {
  return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
}

// Cuts the last four characters whatever they are: "roads.shp" gives "roads". A path of four
// characters or fewer comes back whole.
std::string Stem(const std::string& shpPath) {
  return shpPath.size() > 4 ? shpPath.substr(0, shpPath.size() - 4) : shpPath;
}

// content is the offset of the shape type, just past the 8-byte record header. The fixed part is
// 44 bytes: type 4, box 32, part count 4 and point count 4. box is filled once these are known to
// exist, for the caller to compare with the header's box; for a shorter record it stays as passed
// in.
void CheckPolyRecord(const std::string& shp, int64_t content, int64_t bytes, int32_t type, const std::string& what,
                     double box[4], Report& out) {
  if (bytes < 44) {
    out.Problem(Severity::Error, "shp-record", what + ": content of " + Grouped(bytes) + " bytes is too short");
    return;
  }
  for (int k = 0; k < 4; ++k) box[k] = platform::LoadLeF64(At(shp, content + 4 + 8 * k));
  // Widened to 64 bits so that the size sums below cannot overflow, whatever counts the file
  // holds.
  const int64_t parts = platform::LoadLeI32(At(shp, content + 36));
  const int64_t points = platform::LoadLeI32(At(shp, content + 40));
  // One part and 5 points need 44 + 4 + 80 = 128 bytes. The reads further down rely on this test.
  if (parts < 0 || points < 0 || 44 + 4 * parts + 16 * points > bytes) {
    out.Problem(Severity::Error, "shp-record",
                what + ": " + Grouped(parts) + " parts and " + Grouped(points) + " points do not fit its " +
                    Grouped(bytes) + "-byte content");
    return;
  }
  if (44 + 4 * parts + 16 * points < bytes)
    out.Problem(Severity::Warning, "shp-record", what + ": content is longer than its shape");
  if (parts == 0 && points > 0) out.Problem(Severity::Error, "shp-record", what + ": points but no parts");
  std::vector<int64_t> starts;
  for (int64_t p = 0; p < parts; ++p) {
    starts.push_back(platform::LoadLeI32(At(shp, content + 44 + 4 * p)));
    // The first part has to start at point 0 and each later one above the one before. The ring
    // loop below depends on it: rising starts below points keep a <= b and both inside the point
    // array.
    const bool rising = p == 0 ? starts[0] == 0 : starts[p] > starts[p - 1];
    if (!rising || starts[p] >= points) {
      out.Problem(Severity::Error, "shp-record",
                  what + ": part " + std::to_string(p) + " starts at point " + Grouped(starts[p]) +
                      ", out of order or past the points");
      return;
    }
  }
  const int64_t first = content + 44 + 4 * parts;
  for (int64_t i = 0; i < points; ++i) {
    const double x = platform::LoadLeF64(At(shp, first + 16 * i)), y = platform::LoadLeF64(At(shp, first + 16 * i + 8));
    // Written as a negated "inside" test so that a NaN coordinate, for which each comparison is
    // false, is reported too.
    if (!(x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3])) {
      out.Problem(Severity::Error, "shp-box", what + ": point " + Grouped(i) + " lies outside the record's box");
      break;
    }
  }
  // Only polygon rings have to close; the parts of a line shape may end anywhere.
  if (type != 5) return;
  for (int64_t p = 0; p < parts; ++p) {
    // A ring ends just before the next one starts, the last at the final point: starts 0 and 5
    // with 12 points give rings 0 to 4 and 5 to 11.
    const int64_t a = starts[p], b = (p + 1 < parts ? starts[p + 1] : points) - 1;
    const bool closed = platform::LoadLeF64(At(shp, first + 16 * a)) == platform::LoadLeF64(At(shp, first + 16 * b)) &&
                        platform::LoadLeF64(At(shp, first + 16 * a + 8)) ==
                            platform::LoadLeF64(At(shp, first + 16 * b + 8));
    // The smallest closed ring is a triangle with its first point repeated, hence 4. First and
    // last point must be exactly equal, with no tolerance.
    if (b - a + 1 < 4 || !closed)
      out.Problem(Severity::Warning, "shp-ring-open", what + ": ring " + std::to_string(p) + " is not closed");
  }
}

void CheckIndexFile(const std::string& path, const std::string& shp, const std::vector<ShapeRecordPlace>& records,
                    Report& out) {
  std::string shx;
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Note, "missing-file", ShortName(path) + " is missing (the viewer does not need it)");
    return;
  }
  if (!platform::ReadWholeFile(path, shx)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return;
  }
  const int64_t size = static_cast<int64_t>(shx.size());
  // The size test comes first because the other reads need a full header. The length at byte 24 is
  // in 16-bit words, and bytes 32 to 35, the shape type, must equal those of the main file, whose
  // header the caller has already found complete.
  if (size < kHeader || platform::LoadBeI32(At(shx, 0)) != 9994 ||
      int64_t{2} * platform::LoadBeI32(At(shx, 24)) != size || shx.compare(32, 4, shp, 32, 4) != 0) {
    out.Problem(Severity::Error, "shx-mismatch", ShortName(path) + ": header does not fit the file or the main file");
    return;
  }
  // An exact size also rules out a torn last entry and bounds the reads in the loop below.
  if (size != kHeader + 8 * static_cast<int64_t>(records.size())) {
    out.Problem(Severity::Error, "shx-mismatch",
                ShortName(path) + ": " + Grouped((size - kHeader) / 8) + " entries for " +
                    Grouped(static_cast<int64_t>(records.size())) + " records");
    return;
  }
  for (size_t r = 0; r < records.size(); ++r) {
    const int64_t offset = int64_t{2} * platform::LoadBeI32(At(shx, kHeader + 8 * static_cast<int64_t>(r)));
    const int32_t words = platform::LoadBeI32(At(shx, kHeader + 8 * static_cast<int64_t>(r) + 4));
    if (offset != records[r].Offset || words != records[r].Words) {
      out.Problem(Severity::Error, "shx-mismatch",
                  ShortName(path) + ": entry " + Grouped(static_cast<int64_t>(r)) + " does not point at record " +
                      Grouped(static_cast<int64_t>(r) + 1));
      return;
    }
  }
}

void CheckTable(const std::string& path, size_t records, Report& out) {
  std::string dbf;
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Note, "missing-file", ShortName(path) + " is missing (the viewer does not need it)");
    return;
  }
  if (!platform::ReadWholeFile(path, dbf)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return;
  }
  const int64_t size = static_cast<int64_t>(dbf.size());
  if (size < 33) {
    out.Problem(Severity::Error, "dbf-mismatch", ShortName(path) + " is shorter than a table header");
    return;
  }
  // The row count sits at byte 4, the header length at 8 and the row length at 10, all
  // little-endian.
  const int64_t rows = platform::LoadLeU32(At(dbf, 4));
  const int64_t headerLength = At(dbf, 8)[0] | (At(dbf, 8)[1] << 8);
  const int64_t rowLength = At(dbf, 10)[0] | (At(dbf, 10)[1] << 8);
  // Starts at 1 for the deletion mark in front of each row's fields.
  int64_t fieldsLength = 1;
  int64_t fields = 0;
  // Descriptors are 32 bytes each, with the field length at byte 16; the - 1 leaves out the
  // terminator. A 97-byte header gives 2 fields: 32 + 2 * 32 + 1.
  for (int64_t at = 32; at + 32 <= headerLength - 1 && at + 32 <= size; at += 32, ++fields)
    fieldsLength += At(dbf, at + 16)[0];
  std::string problem;
  // Only the first mismatch is reported, and the order matters: the terminator is read only after
  // headerLength is known to be at least 33 and within the file.
  if (rows != static_cast<int64_t>(records))
    problem = Grouped(rows) + " rows for " + Grouped(static_cast<int64_t>(records)) + " shapes";
  else if (headerLength != 32 + 32 * fields + 1 || headerLength > size ||
           dbf[static_cast<size_t>(headerLength - 1)] != 0x0D)
    problem = "header length does not match its field descriptors";
  else if (rowLength != fieldsLength) problem = "row length does not match the fields";
  else if (headerLength + rows * rowLength > size) problem = "the rows do not fit the file";
  if (!problem.empty()) {
    out.Problem(Severity::Error, "dbf-mismatch", ShortName(path) + ": " + problem);
    return;
  }
  out.Found(ShortName(path) + ": " + Grouped(rows) + " rows of " + std::to_string(fields) + " fields");
}

// The record offsets of a readable index file whose entries all lie in
// the main file; empty otherwise.
std::vector<int64_t> IndexedOffsets(const std::string& path, int64_t shpSize) {
  std::string shx;
  std::vector<int64_t> offsets;
  if (!platform::PathExists(path) || !platform::ReadWholeFile(path, shx) || shx.size() < kHeader ||
      (shx.size() - kHeader) % 8 != 0)
    return offsets;
  for (size_t at = kHeader; at + 8 <= shx.size(); at += 8) {
    const int64_t offset = int64_t{2} * platform::LoadBeI32(At(shx, static_cast<int64_t>(at)));
    // A record needs at least 12 bytes, 8 of header and 4 of shape type. One offset out of range
    // discards the whole list, and the walk then goes by record lengths alone.
    if (offset < kHeader || offset > shpSize - 12) return {};
    offsets.push_back(offset);
  }
  return offsets;
}

}  // namespace

void CheckShapefile(const std::string& path, Report& out) {
  out.File(ShortName(path));
  std::string shp;
  if (!platform::PathExists(path)) {
    out.Problem(Severity::Warning, "missing-file", "the layer draws nothing");
    return;
  }
  if (!platform::ReadWholeFile(path, shp)) {
    out.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return;
  }
  const int64_t size = static_cast<int64_t>(shp.size());
  if (size < kHeader) {
    out.Problem(Severity::Error, "shp-header", Grouped(size) + " bytes, shorter than the 100-byte header");
    return;
  }
  const int32_t code = platform::LoadBeI32(At(shp, 0));
  const int64_t length = int64_t{2} * platform::LoadBeI32(At(shp, 24));
  const int32_t version = platform::LoadLeI32(At(shp, 28));
  const int32_t type = platform::LoadLeI32(At(shp, 32));
  // None of the header problems ends the check; the records are walked regardless.
  if (code != 9994)
    out.Problem(Severity::Error, "shp-header", "file code " + std::to_string(code) + " instead of 9994");
  if (length != size)
    out.Problem(
        Severity::Error, "shp-header",
        "header length " + Grouped(length) + " bytes, the file has " + Grouped(size) + ": the viewer rejects it");
  if (size >= (int64_t{1} << 32)) out.Problem(Severity::Error, "shp-header", "4 GiB or larger: the viewer rejects it");
  if (version != 1000)
    out.Problem(Severity::Warning, "shp-header", "version " + std::to_string(version) + " instead of 1000");
  if (type != 3 && type != 5)
    out.Problem(Severity::Warning, "shp-shape-type",
                "shape type " + std::to_string(type) + ": the viewer draws only 3 and 5");
  double header[4];
  for (int k = 0; k < 4; ++k) header[k] = platform::LoadLeF64(At(shp, 36 + 8 * k));

  // Where the index says the records are: the viewer walks the records one
  // after another, so a record elsewhere is one it never finds.
  const std::vector<int64_t> indexed = IndexedOffsets(Stem(path) + ".shx", size);
  std::vector<ShapeRecordPlace> records;
  int64_t points = 0;
  for (int64_t at = kHeader; at < size;) {
    const std::string what = "record " + Grouped(static_cast<int64_t>(records.size()) + 1);
    // Reports the gap and goes on at the place the index names, so later records are still
    // checked. After the jump at equals the indexed offset, so there is at most one jump per
    // record and the loop ends even if an entry points backwards.
    if (records.size() < indexed.size() && indexed[records.size()] != at) {
      out.Problem(Severity::Error, "shp-gap",
                  what + " starts at byte " + Grouped(indexed[records.size()]) + " by the index, not at byte " +
                      Grouped(at) + " where the one before ends: the viewer reads no further records");
      at = indexed[records.size()];
      continue;
    }
    if (size - at < 12) {
      out.Problem(Severity::Error, "shp-record",
                  what + ": " + Grouped(size - at) + " bytes left, too few for a record");
      break;
    }
    const int32_t number = platform::LoadBeI32(At(shp, at));
    const int32_t words = platform::LoadBeI32(At(shp, at + 4));
    const int64_t bytes = int64_t{2} * words;
    // A content of 2 words holds just the shape type, the least a record can have. The test also
    // catches negative lengths, and bytes is 64-bit so that doubling cannot overflow.
    if (words < 2 || bytes > size - at - 8) {
      out.Problem(Severity::Error, "shp-record",
                  what + ": content length " + Grouped(bytes) + " bytes does not fit the rest of the file");
      break;
    }
    if (number != static_cast<int32_t>(records.size()) + 1)
      out.Problem(Severity::Warning, "shp-record-number", what + " is numbered " + std::to_string(number));
    // Noted before the content is looked at, so a record with a bad shape still counts towards the
    // index and table comparison.
    records.push_back({at, words});
    const int32_t shape = platform::LoadLeI32(At(shp, at + 8));
    // Type 0, the null shape, passes without a message, as it may stand in a file of any type.
    if (shape == 3 || shape == 5) {
      double box[4] = {0, 0, 0, 0};
      if (shape != type)
        out.Problem(Severity::Error, "shp-shape-type",
                    what + ": shape type " + std::to_string(shape) + " in a file of type " + std::to_string(type));
      CheckPolyRecord(shp, at + 8, bytes, shape, what, box, out);
      if (bytes >= 44) points += platform::LoadLeI32(At(shp, at + 8 + 40));
      if (box[0] < header[0] || box[1] < header[1] || box[2] > header[2] || box[3] > header[3])
        out.Problem(Severity::Warning, "shp-header-box", what + ": its box reaches beyond the header's box");
    } else if (shape != 0) {
      out.Problem(Severity::Warning, "shp-shape-type",
                  what + ": shape type " + std::to_string(shape) + " is not drawn");
    }
    // Moves on by at least 12 bytes, since words is 2 or more here.
    at += 8 + bytes;
  }
  out.Found(Grouped(static_cast<int64_t>(records.size())) + " records of type " + std::to_string(type) + ", " +
            Grouped(points) + " points");
  // Both need the finished list. If the walk broke off early the list is short, and the count
  // tests can report that once more.
  CheckIndexFile(Stem(path) + ".shx", shp, records, out);
  CheckTable(Stem(path) + ".dbf", records.size(), out);
}

}  // namespace mapset
