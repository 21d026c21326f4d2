#pragma once
// The locations file ("olc") as the location editor holds it: every location
// with its ten texts as stored bytes, plus everything the editor does not
// show (other top-level nodes, other children of the olc element, other
// attributes and children of a location), so that a save loses nothing.
//
// Written back line for line in the viewer's layout: CR LF line ends, two
// spaces before each location, four before each field, coordinates with
// seven decimals, texts exactly as stored (no escaping).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CXMLObject;
class CXMLParse;

namespace standorte {

// The fields of a location in file order.
enum class OlcField { Id, Name, Location, Zip, AddLocation, AreaCode, Type, DeleteFlag, DeleteDate, DeleteUser };
inline constexpr size_t kOlcFieldCount = 10;
// Element name of a field ("id", "name", ...).
const char* OlcFieldElement(OlcField field);

struct OlcEntry {
  // A wpt element is a location; any other child of olc is kept as it was
  // read (Raw) and not shown.
  bool IsLocation = true;
  std::string Raw;  // the whole element as written back, without indentation and line end

  std::string Lat, Lon;  // attribute texts as read; written with seven decimals when they are numbers
  std::vector<std::pair<std::string, std::string>> OtherAttributes;
  std::array<std::string, kOlcFieldCount> Fields;  // stored bytes
  std::vector<std::string> OtherChildren;          // unknown child elements, each as written back

  const std::string& Field(OlcField f) const { return Fields[static_cast<size_t>(f)]; }
  std::string& Field(OlcField f) { return Fields[static_cast<size_t>(f)]; }
  bool IsDeleted() const { return Field(OlcField::DeleteFlag) == "1"; }
  // Sets both coordinates from world units (degrees × 10^7).
  void SetPosition(int32_t lat, int32_t lon);
};

class OlcDocument {
public:
  // Reads the bytes of a file with the program's XML reader and takes the
  // last top-level element named olc; the nodes before and after it are
  // kept. False when there is none.
  bool Read(std::string_view bytes);

  // A document with no locations and the given olc start-tag attributes.
  static OlcDocument Empty(const std::string& olcAttributes);

  // The whole file.
  std::string Serialize() const;

  std::vector<OlcEntry>& Entries() { return entries_; }
  const std::vector<OlcEntry>& Entries() const { return entries_; }
  const std::string& OlcAttributes() const { return olcAttributes_; }

private:
  class EntrySink;
  // Takes the last olc element of a parsed document, whose element at
  // top-level position `streamed` (if any) had its children handed to sink.
  bool Take(CXMLParse& document, size_t first, size_t streamed, std::vector<OlcEntry>* streamedEntries);

  std::vector<std::string> before_, after_;  // top-level nodes around olc, as written back
  std::string olcAttributes_;                // the start tag's attributes as read
  std::vector<OlcEntry> entries_;
};

// A coordinate attribute as the file holds it: seven decimals with a point
// when the text reads as a number of at most 1,000 (a comma counts as a
// point, as in the viewer), the text unchanged otherwise.
std::string OlcCoordinateText(const std::string& text);

// World units (degrees × 10^7) as seven decimals, e.g. 509271000 -> "50.9271000".
std::string OlcDegrees(int32_t units);

// One XML node as written back, children indented by two more spaces per
// level after the first line; without line end.
std::string SerializeNode(const CXMLObject& node, int indent);

}  // namespace standorte
