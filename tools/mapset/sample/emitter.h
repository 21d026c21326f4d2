#pragma once
// Writes the generator's lines as map objects: plane points to world units,
// UTF-8 names to the stored byte forms, classes to layer files.

#include <string>
#include <vector>

#include "tools/mapset/sample/classes.h"
#include "tools/mapset/sample/geometry.h"
#include "tools/mapset/writer/map_set_writer.h"
#include "tools/mapset/writer/name_encoding.h"

namespace mapset {

// The layer file that holds a class.
int FileNumberOfClass(int styleClass);
// The kind word written into names lines, e.g. "motorway_link".
const char* KindWord(int styleClass);

// What an object is called, in UTF-8. The display text is the name, else the
// road number.
struct Label {
  std::string Name;
  std::string Ref;
  std::string AltName;
};

class Emitter {
public:
  Emitter(MapSetWriter& writer, const Frame& frame) : writer_(writer), frame_(frame) {}

  // Writes the line as an object of the class; returns its id, or -1 when
  // it shrank to fewer than two distinct points.
  int64_t Emit(int styleClass, const Line& line, const Label& label = {});

  // The stored form of a text: every name alternates between the forms, so
  // a set holds UTF-8, Latin-1 bytes and entities side by side.
  std::string Store(const std::string& utf8);

  MapSetWriter& Writer() { return writer_; }
  const Frame& Plane() const { return frame_; }

private:
  MapSetWriter& writer_;
  const Frame& frame_;
  std::vector<GeoPoint> points_;
  uint64_t texts_ = 0;
};

}  // namespace mapset
