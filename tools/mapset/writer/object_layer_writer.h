#pragma once
// Writes the files of one map-object layer N: object data ("s"N), object
// index ("si"N, or a parts list "si"N"p" with part files "si"N"p"a...),
// names ("wn"N) and names index ("wni"N).
//
// Objects stream to disk as they come, so a layer may be larger than memory.
// The index is written whole first; Finish decides whether to split it into
// longitude bands and then rewrites it as parts.

#include <climits>
#include <cstdint>
#include <span>
#include <string>

#include "tools/mapset/writer/geo_types.h"
#include "tools/mapset/writer/output_file.h"

namespace mapset {

// Byte sizes of the records.
inline constexpr int64_t kIndexRecordBytes = 40;
inline constexpr int64_t kObjectHeaderBytes = 16;
inline constexpr int64_t kObjectPointBytes = 8;
inline constexpr int64_t kNameEntryBytes = 16;
inline constexpr uint32_t kMaxPointsPerObject = 65534;  // larger objects are cut into pieces
inline constexpr int kMaxParts = 26;                    // parts are lettered a to z

// The style class the viewer gives the layer of file number n: the link-road
// files 12, 23, 34, 45, 56 hold classes 33 to 37, all others their own number.
int32_t StyleClassOfFile(int fileNumber);

// The names line of an object: TAB-separated fields 1 to 7, each followed by a
// TAB, then a line feed. Fields 1 and 2 (object id, style class) are filled in
// by the writer; the viewer shows field 7. Bytes are stored as given (see
// name_encoding.h); TAB, CR and LF inside a field become spaces.
struct ObjectName {
  std::string Kind;     // field 3: what the object is, e.g. "residential"
  std::string Ref;      // field 4: road number, e.g. "B 27"
  std::string Name;     // field 5: the object's own name
  std::string AltName;  // field 6: another name (local language, old name)
  std::string Display;  // field 7: what the viewer labels the object with

  // An object gets a names line only when it has something to show.
  bool HasLine() const { return !Display.empty(); }
};

// Hands out object ids in rising order, shared by all layers of a set.
class ObjectIdSource {
public:
  explicit ObjectIdSource(int64_t first) : next_(first) {}
  int64_t Next() { return next_++; }
  int64_t Peek() const { return next_; }

private:
  int64_t next_;
};

// When an index is split: above SplitAbove records, into about one part per
// RecordsPerPart records, at least 2 and at most kMaxParts.
struct SplitPolicy {
  int64_t SplitAbove = 4096;
  int64_t RecordsPerPart = 8192;
};

struct LayerSummary {
  int FileNumber = 0;
  int64_t Objects = 0;
  int64_t Points = 0;
  int64_t Named = 0;
  int64_t Dropped = 0;  // objects of fewer than 2 points, not written
  int Parts = 0;        // 0: unsplit index
  int64_t Bytes = 0;    // [bytes] all files of the layer
  GeoBox Extent;
};

class ObjectLayerWriter {
public:
  // base: folder + "/MELVOMapData." (any text the file names are appended to).
  ObjectLayerWriter(const std::string& base, int fileNumber, ObjectIdSource& ids, SplitPolicy policy = {});
  ~ObjectLayerWriter() = default;
  ObjectLayerWriter(const ObjectLayerWriter&) = delete;
  ObjectLayerWriter& operator=(const ObjectLayerWriter&) = delete;

  // Adds an object under a new id; returns the id, or -1 when it has fewer
  // than 2 points and was dropped. An object of more than
  // kMaxPointsPerObject points is cut into pieces that share their end
  // points; every piece gets its own id and the same names line.
  int64_t Add(std::span<const GeoPoint> points, const ObjectName& name);
  // The same under a given id (the first piece's); further pieces draw ids
  // from the source.
  int64_t AddWithId(int64_t id, std::span<const GeoPoint> points, const ObjectName& name);

  // Closes the files, splits the index when the policy says so, and sorts
  // the names index if the ids did not come in rising order.
  LayerSummary Finish();

  int FileNumber() const { return fileNumber_; }
  const GeoBox& Extent() const { return summary_.Extent; }

private:
  void WritePiece(int64_t id, std::span<const GeoPoint> points, const ObjectName& name);
  void SplitIndex(int64_t records);
  void SortNamesIndex();

  std::string base_;
  std::string number_;
  int fileNumber_;
  int32_t styleClass_;
  ObjectIdSource& ids_;
  SplitPolicy policy_;
  OutputFile data_, index_, names_, namesIndex_;
  int64_t lastNamedId_ = INT64_MIN;
  bool namesSorted_ = true;
  bool finished_ = false;
  LayerSummary summary_;
};

// The names line of one object, as written (for tests and the checker's
// messages).
std::string FormatNamesLine(int64_t id, int32_t styleClass, const ObjectName& name);

}  // namespace mapset
