#include "tools/standorte/olc_document.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "xml/xml_parse.h"

namespace standorte {

namespace {

constexpr const char* kLine = "\r\n";

constexpr const char* kFieldElements[kOlcFieldCount] = {"id",       "name", "location",   "zip",        "addlocation",
                                                        "areacode", "type", "deleteflag", "deletedate", "deleteuser"};

int FieldOfElement(const std::string& name) {
  for (size_t i = 0; i < kOlcFieldCount; ++i)
    if (name == kFieldElements[i]) return static_cast<int>(i);
  return -1;
}

std::string Pad(int spaces) { return std::string(static_cast<size_t>(spaces > 0 ? spaces : 0), ' '); }

std::string StartTag(const std::string& name, const std::string& attributes) {
  return attributes.empty() ? "<" + name : "<" + name + " " + attributes;
}

OlcEntry ReadLocation(const CXMLObject& wpt) {
  OlcEntry entry;
  std::vector<std::pair<std::string, std::string>> pairs;
  wpt.GetAttributes(&pairs);
  for (auto& [name, value] : pairs) {
    // The last of repeated coordinates counts, as with the fields.
    if (name == "lat") {
      entry.Lat = std::move(value);
    } else if (name == "lon") {
      entry.Lon = std::move(value);
    } else {
      entry.OtherAttributes.emplace_back(std::move(name), std::move(value));
    }
  }
  for (const auto& child : wpt.Children) {
    const int field = FieldOfElement(child->Name);
    if (field >= 0) {
      entry.Fields[static_cast<size_t>(field)] = child->Text;
    } else {
      entry.OtherChildren.push_back(SerializeNode(*child, 4));
    }
  }
  return entry;
}

OlcEntry EntryOf(const CXMLObject& child) {
  if (child.Name == "wpt") return ReadLocation(child);
  OlcEntry kept;
  kept.IsLocation = false;
  kept.Raw = SerializeNode(child, 2);
  return kept;
}

void AppendLocation(std::string& out, const OlcEntry& e) {
  out += "  <wpt lat=\"";
  out += OlcCoordinateText(e.Lat);
  out += "\" lon=\"";
  out += OlcCoordinateText(e.Lon);
  out += '"';
  for (const auto& [name, value] : e.OtherAttributes) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
  }
  out += '>';
  out += kLine;
  for (size_t i = 0; i < kOlcFieldCount; ++i) {
    out += "    <";
    out += kFieldElements[i];
    out += '>';
    out += e.Fields[i];
    out += "</";
    out += kFieldElements[i];
    out += '>';
    out += kLine;
  }
  for (const std::string& child : e.OtherChildren) {
    out += "    ";
    out += child;
    out += kLine;
  }
  out += "  </wpt>";
  out += kLine;
}

}  // namespace

const char* OlcFieldElement(OlcField field) { return kFieldElements[static_cast<size_t>(field)]; }

void OlcEntry::SetPosition(int32_t lat, int32_t lon) {
  Lat = OlcDegrees(lat);
  Lon = OlcDegrees(lon);
}

// Seven decimals with a point whatever the C locale says (the toolkit sets
// the user's locale, whose decimal separator may be a comma).
namespace {

std::string Fixed7(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.0000000");
}

}  // namespace

std::string OlcDegrees(int32_t units) { return Fixed7(static_cast<double>(units) / 10000000.0); }

std::string OlcCoordinateText(const std::string& text) {
  // A missing coordinate reads as 0 in the viewer; an empty value would
  // swallow the next attribute there.
  if (text.empty()) return "0.0000000";
  std::string number = text;
  for (char& c : number)
    if (c == ',') c = '.';
  size_t begin = number.find_first_not_of(" \t");
  size_t end = number.find_last_not_of(" \t");
  if (begin == std::string::npos) return text;
  if (number[begin] == '+') ++begin;
  if (begin > end) return text;
  double value = 0;
  const auto result = std::from_chars(number.data() + begin, number.data() + end + 1, value);
  if (result.ec != std::errc() || result.ptr != number.data() + end + 1 || !std::isfinite(value) ||
      std::fabs(value) > 1000)
    return text;
  return Fixed7(value);
}

std::string SerializeNode(const CXMLObject& node, int indent) {
  if (node.Kind == CXMLObject::kDeclaration) return StartTag("?" + node.Name, node.Attributes) + "?>";
  if (node.Kind == CXMLObject::kComment) return "<!-- " + node.Attributes + " -->";
  std::string out = StartTag(node.Name, node.Attributes);
  if (node.Text.empty() && node.Children.empty()) return out + "/>";
  out += '>';
  // The reader keeps everything before the first child as the text, so the
  // first child follows the text directly; between later children white
  // space is free.
  out += node.Text;
  for (size_t i = 0; i < node.Children.size(); ++i) {
    if (i > 0) out += kLine + Pad(indent + 2);
    out += SerializeNode(*node.Children[i], indent + 2);
  }
  if (!node.Children.empty()) out += kLine + Pad(indent);
  out += "</" + node.Name + ">";
  return out;
}

// Turns each child of the streamed element into an entry as soon as it is
// read, and hands the node back to be read into again: a file of 100,000
// locations is then never held as a tree of a million nodes.
class OlcDocument::EntrySink : public CXMLChildSink {
public:
  void Take(std::unique_ptr<CXMLObject> child) override {
    entries.push_back(EntryOf(*child));
    spare_ = std::move(child);
  }
  std::unique_ptr<CXMLObject> Reuse() override { return std::move(spare_); }

  std::vector<OlcEntry> entries;

private:
  std::unique_ptr<CXMLObject> spare_;
};

bool OlcDocument::Read(std::string_view bytes) {
  // The reader streams the children of the second top-level node. A leading
  // declaration of our own makes the file's first node that one (in the
  // viewer's files, the olc element); it ends at its '>' and the reader
  // starts afresh on the next byte, so the file reads as it would alone.
  static constexpr std::string_view kLead = "<?q?>";
  std::string text;
  text.reserve(kLead.size() + bytes.size());
  text.append(kLead);
  text.append(bytes);
  {
    EntrySink sink;
    // Room for every location at once: moving half a kilobyte per entry
    // on each growth would cost more than the reading itself.
    size_t expected = 0;
    for (size_t at = bytes.find("<wpt"); at != std::string_view::npos; at = bytes.find("<wpt", at + 4)) ++expected;
    sink.entries.reserve(expected);
    CXMLParse parse;
    parse.LoadBytes(text, "olc", &sink);
    if (Take(parse, 1, 1, &sink.entries)) return true;
    if (sink.entries.empty()) return false;
  }
  // The streamed element was not the one wanted but had children: read the
  // whole tree (rare: a file with more than one olc element).
  CXMLParse parse;
  parse.LoadBytes(bytes, "olc");
  return Take(parse, 0, static_cast<size_t>(-1), nullptr);
}

bool OlcDocument::Take(CXMLParse& document, size_t first, size_t streamed, std::vector<OlcEntry>* streamedEntries) {
  auto& top = document.Root.Children;
  size_t olc = top.size();
  for (size_t i = top.size(); i-- > first;) {
    if (top[i]->Name == "olc") {
      olc = i;
      break;
    }
  }
  if (olc == top.size()) return false;
  // A streamed element other than olc lost its children to the sink.
  if (streamed < top.size() && streamed != olc && streamedEntries != nullptr && !streamedEntries->empty()) return false;
  before_.clear();
  after_.clear();
  entries_.clear();
  for (size_t i = first; i < top.size(); ++i) {
    if (i == olc) continue;
    (i < olc ? before_ : after_).push_back(SerializeNode(*top[i], 0));
  }
  CXMLObject& element = *top[olc];
  olcAttributes_ = element.Attributes;
  if (olc == streamed && streamedEntries != nullptr) {
    entries_ = std::move(*streamedEntries);
    return true;
  }
  entries_.reserve(element.Children.size());
  for (auto& child : element.Children) {
    entries_.push_back(EntryOf(*child));
    // Let go of each subtree once taken, so a large file is not held twice.
    child.reset();
  }
  element.Children.clear();
  return true;
}

OlcDocument OlcDocument::Empty(const std::string& olcAttributes) {
  OlcDocument document;
  document.olcAttributes_ = olcAttributes;
  return document;
}

std::string OlcDocument::Serialize() const {
  std::string out;
  out.reserve(64 + entries_.size() * 320);
  for (const std::string& node : before_) out += node + kLine;
  out += StartTag("olc", olcAttributes_) + ">" + kLine;
  for (const OlcEntry& e : entries_) {
    if (e.IsLocation) {
      AppendLocation(out, e);
    } else {
      out += "  " + e.Raw + kLine;
    }
  }
  out += "</olc>";
  out += kLine;
  for (const std::string& node : after_) out += node + kLine;
  return out;
}

}  // namespace standorte
