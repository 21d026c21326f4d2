#include "gps/gpx_import.h"

#include "gps/gps_time.h"
#include "gps/utf8_append.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A strict pull reader for the XML of GPX files: checks that tags nest and
// match, that attributes are quoted and unique and that every entity is one
// of XML's own, and refuses document type declarations, so no input can
// make it expand anything. Names and plain texts are views into the input.

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Equality of short texts such as names, byte by byte: cheaper than a call
// to memcmp for the few bytes of a tag, and it runs for every tag.
inline bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool StartsWith(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && Same(text.substr(0, start.size()), start);
}

constexpr std::array<bool, 256> MakeNameEnds() {
  std::array<bool, 256> ends{};
  for (unsigned char c : std::string_view(" \t\r\n/>=<\"'&")) ends[c] = true;
  ends[0] = true;
  return ends;
}
constexpr std::array<bool, 256> kNameEnds = MakeNameEnds();

// Windows-1252 (and so Latin-1) bytes as UTF-8.
void Cp1252ToUtf8(std::string_view bytes, std::string& out) {
  out.clear();
  for (char16_t c : platform::DecodeCp1252(bytes)) AppendUtf8(out, c);
}

struct Attribute {
  std::string_view Name;
  std::string_view Value;  // raw, entities not yet replaced
};

class XmlReader {
public:
  enum class Event { Start, End, Text, Done, Failed };
  static constexpr size_t kMaxDepth = 256;

  explicit XmlReader(std::string_view in) : in_(in) {
    if (in_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a UTF-8 byte order mark
  }

  Event Next();

  std::string_view Name() const { return name_; }
  const std::vector<Attribute>& Attributes() const { return attributes_; }
  std::string_view Text() const { return text_; }
  std::string_view Encoding() const { return encoding_; }
  // Texts from here on are Windows-1252 and handed out as UTF-8.
  void SetSingleByte() { singleByte_ = true; }
  size_t Depth() const { return open_.size(); }
  const std::string& Error() const { return error_; }

  // Replaces XML's entities in raw text; false (and an error) on any other.
  bool Decode(std::string_view raw, std::string& out);

private:
  Event Fail(const std::string& what, size_t at);
  bool ReadName(std::string_view* name);
  void SkipBlanks() {
    const char* const data = in_.data();
    size_t at = pos_;
    while (at < in_.size() && IsBlank(data[at])) ++at;
    pos_ = at;
  }
  Event ReadStart();
  Event ReadEnd();
  bool SkipUntil(std::string_view end, const char* what);
  bool ReadDeclaration(size_t start, size_t end);

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<std::string_view> open_;
  bool rootSeen_ = false;
  bool pendingEnd_ = false;  // the last start tag closed itself
  std::string_view name_;
  std::vector<Attribute> attributes_;
  std::string_view text_;
  std::string scratch_;     // decoded text
  std::string transcoded_;  // text of a single-byte file as UTF-8
  bool singleByte_ = false;
  std::string_view encoding_;
  std::string error_;
};

XmlReader::Event XmlReader::Fail(const std::string& what, size_t at) {
  const size_t line = 1 + static_cast<size_t>(std::count(in_.begin(), in_.begin() + std::min(at, in_.size()), '\n'));
  error_ = "broken XML in line " + std::to_string(line) + ": " + what;
  pos_ = in_.size();
  open_.clear();
  return Event::Failed;
}

bool XmlReader::ReadName(std::string_view* name) {
  // In locals: a store to pos_ could change in_ as far as the compiler
  // knows, which would make it read in_ again for every byte.
  const char* const data = in_.data();
  const size_t size = in_.size(), start = pos_;
  size_t at = start;
  while (at < size && !kNameEnds[static_cast<unsigned char>(data[at])]) ++at;
  pos_ = at;
  if (pos_ == start) return false;
  const char first = in_[start];
  if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
  *name = in_.substr(start, pos_ - start);
  return true;
}

bool XmlReader::Decode(std::string_view raw, std::string& out) {
  out.clear();
  size_t at = 0;
  while (at < raw.size()) {
    const size_t amp = raw.find('&', at);
    out.append(raw.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
    if (amp == std::string_view::npos) break;
    const size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos || semi - amp > 12) {
      error_ = "'&' without an entity";
      return false;
    }
    const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
    if (entity == "lt") {
      out.push_back('<');
    } else if (entity == "gt") {
      out.push_back('>');
    } else if (entity == "amp") {
      out.push_back('&');
    } else if (entity == "quot") {
      out.push_back('"');
    } else if (entity == "apos") {
      out.push_back('\'');
    } else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      uint32_t code = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                           (code >= 0xE000 && code < 0xFFFE) || (code >= 0x10000 && code <= 0x10FFFF);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !allowed) {
        error_ = "bad character reference '&" + std::string(entity) + ";'";
        return false;
      }
      if (code < 0x80) {
        out.push_back(static_cast<char>(code));
      } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      }
    } else {
      // Entities of a document type are never read, so none is known.
      error_ = "unknown entity '&" + std::string(entity.substr(0, 40)) + ";'";
      return false;
    }
    at = semi + 1;
  }
  return true;
}

bool XmlReader::SkipUntil(std::string_view end, const char* what) {
  const size_t found = in_.find(end, pos_);
  if (found == std::string_view::npos) {
    Fail(std::string(what) + " not closed", pos_);
    return false;
  }
  pos_ = found + end.size();
  return true;
}

bool XmlReader::ReadDeclaration(size_t start, size_t end) {
  // Only the encoding matters here: version and standalone pass.
  const std::string_view body = in_.substr(start, end - start);
  const size_t key = body.find("encoding");
  if (key == std::string_view::npos) return true;
  size_t at = key + 8;
  while (at < body.size() && (IsBlank(body[at]) || body[at] == '=')) ++at;
  if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) return false;
  const size_t close = body.find(body[at], at + 1);
  if (close == std::string_view::npos) return false;
  encoding_ = body.substr(at + 1, close - at - 1);
  return true;
}

XmlReader::Event XmlReader::ReadStart() {
  const size_t tagAt = pos_ - 1;
  std::string_view name;
  if (!ReadName(&name)) return Fail("bad element name", tagAt);
  if (open_.empty() && rootSeen_) return Fail("a second document element <" + std::string(name) + ">", tagAt);
  if (open_.size() >= kMaxDepth) return Fail("elements nested deeper than 256", tagAt);
  attributes_.clear();
  for (;;) {
    const size_t before = pos_;
    SkipBlanks();
    if (pos_ >= in_.size()) return Fail("tag <" + std::string(name) + "> not closed", tagAt);
    if (in_[pos_] == '>') {
      ++pos_;
      break;
    }
    if (in_[pos_] == '/') {
      if (pos_ + 1 >= in_.size() || in_[pos_ + 1] != '>') return Fail("'/' inside a tag", pos_);
      pos_ += 2;
      pendingEnd_ = true;
      break;
    }
    if (pos_ == before) return Fail("attributes without space between them", pos_);
    Attribute a;
    if (!ReadName(&a.Name)) return Fail("bad attribute name", pos_);
    SkipBlanks();
    if (pos_ >= in_.size() || in_[pos_] != '=') return Fail("attribute without value", pos_);
    ++pos_;
    SkipBlanks();
    if (pos_ >= in_.size() || (in_[pos_] != '"' && in_[pos_] != '\''))
      return Fail("attribute value without quotes", pos_);
    const char quote = in_[pos_++];
    // One pass for the closing quote and what a value must not hold or
    // needs decoded; values are short.
    size_t close = pos_;
    bool lessThan = false, ampersand = false;
    for (; close < in_.size() && in_[close] != quote; ++close) {
      lessThan |= in_[close] == '<';
      ampersand |= in_[close] == '&';
    }
    if (close >= in_.size()) return Fail("attribute value not closed", pos_);
    a.Value = in_.substr(pos_, close - pos_);
    if (lessThan) return Fail("'<' in an attribute value", pos_);
    if (ampersand && !Decode(a.Value, scratch_)) return Fail(error_, pos_);
    pos_ = close + 1;
    for (const Attribute& other : attributes_) {
      if (Same(other.Name, a.Name)) return Fail("attribute '" + std::string(a.Name) + "' given twice", pos_);
    }
    attributes_.push_back(a);
  }
  rootSeen_ = true;
  open_.push_back(name);
  name_ = name;
  return Event::Start;
}

XmlReader::Event XmlReader::ReadEnd() {
  const size_t tagAt = pos_ - 2;
  // The usual case: the name of the open element, then '>'.
  if (!open_.empty()) {
    const std::string_view open = open_.back();
    const size_t close = pos_ + open.size();
    if (close < in_.size() && in_[close] == '>' && Same(in_.substr(pos_, open.size()), open)) {
      pos_ = close + 1;
      open_.pop_back();
      name_ = open;
      return Event::End;
    }
  }
  std::string_view name;
  if (!ReadName(&name)) return Fail("bad end tag", tagAt);
  SkipBlanks();
  if (pos_ >= in_.size() || in_[pos_] != '>') return Fail("end tag </" + std::string(name) + "> not closed", tagAt);
  ++pos_;
  if (open_.empty()) return Fail("end tag </" + std::string(name) + "> without a start", tagAt);
  if (!Same(open_.back(), name)) {
    return Fail("end tag </" + std::string(name) + "> where </" + std::string(open_.back()) + "> belongs", tagAt);
  }
  open_.pop_back();
  name_ = name;
  return Event::End;
}

XmlReader::Event XmlReader::Next() {
  if (pendingEnd_) {
    pendingEnd_ = false;
    name_ = open_.back();
    open_.pop_back();
    return Event::End;
  }
  for (;;) {
    if (pos_ >= in_.size()) {
      if (!error_.empty()) return Event::Failed;
      if (!open_.empty()) return Fail("the file ends inside <" + std::string(open_.back()) + ">", in_.size());
      if (!rootSeen_) return Fail("no document element", in_.size());
      return Event::Done;
    }
    if (in_[pos_] != '<') {
      const char* const data = in_.data();
      const size_t size = in_.size(), start = pos_;
      // Texts are mostly short (blanks between tags, numbers, times): one
      // pass over their bytes, and a search for the end of a long one.
      size_t end = start;
      bool blank = true, ampersand = false;
      for (; end < size && end - start < 64 && data[end] != '<'; ++end) {
        blank = blank && IsBlank(data[end]);
        ampersand = ampersand || data[end] == '&';
      }
      if (end < size && data[end] != '<') {
        const void* found = std::memchr(data + end, '<', size - end);
        const size_t last = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
        const std::string_view more(data + end, last - end);
        blank = blank && std::all_of(more.begin(), more.end(), IsBlank);
        ampersand = ampersand || more.find('&') != std::string_view::npos;
        end = last;
      }
      const std::string_view raw(data + start, end - start);
      pos_ = end;
      if (open_.empty()) {
        if (!blank) return Fail("text outside the document element", start);
        continue;
      }
      // Blanks between elements are no one's text.
      if (raw.size() < 64 && blank) continue;
      std::string_view utf8 = raw;
      if (singleByte_) {
        // Before the entities, whose characters are already Unicode (so
        // the transcoding makes no '&').
        Cp1252ToUtf8(raw, transcoded_);
        utf8 = transcoded_;
      }
      if (!ampersand) {
        text_ = utf8;
      } else {
        if (!Decode(utf8, scratch_)) return Fail(error_, start);
        text_ = scratch_;
      }
      return Event::Text;
    }
    const std::string_view rest = in_.substr(pos_);
    if (rest.size() < 2) return Fail("the file ends inside a tag", pos_);
    if (rest[1] == '/') {
      pos_ += 2;
      return ReadEnd();
    }
    if (rest[1] == '?') {
      const size_t start = pos_;
      if (!SkipUntil("?>", "processing instruction")) return Event::Failed;
      const std::string_view body = in_.substr(start + 2, pos_ - 2 - start - 2);
      if (body.size() >= 3 && body.substr(0, 3) == "xml" && (body.size() == 3 || IsBlank(body[3]))) {
        const bool first = start == 0 || (start == 3 && in_.substr(0, 3) == "\xEF\xBB\xBF");
        if (!first) return Fail("XML declaration not at the start", start);
        if (!ReadDeclaration(start + 5, pos_ - 2)) return Fail("bad XML declaration", start);
      }
      continue;
    }
    if (rest[1] != '!') {
      ++pos_;
      return ReadStart();
    }
    if (StartsWith(rest, "<!--")) {
      pos_ += 4;
      if (!SkipUntil("-->", "comment")) return Event::Failed;
      continue;
    }
    if (StartsWith(rest, "<![CDATA[")) {
      if (open_.empty()) return Fail("CDATA outside the document element", pos_);
      const size_t start = pos_ + 9;
      pos_ = start;
      if (!SkipUntil("]]>", "CDATA section")) return Event::Failed;
      text_ = in_.substr(start, pos_ - 3 - start);
      if (singleByte_) {
        Cp1252ToUtf8(text_, transcoded_);
        text_ = transcoded_;
      }
      return Event::Text;
    }
    if (StartsWith(rest, "<!DOCTYPE")) {
      return Fail("document type declarations are not accepted (their entities could expand without bound)", pos_);
    }
    return Fail("unknown markup '<!'", pos_);
  }
}

// ---------------------------------------------------------------------------
// GPX to our GPS file.

constexpr std::string_view kOwnNamespace = "urn:melvo-kartix:gps:1";

// Track colours in turn; the first is the colour of a GPS file's points.
constexpr uint32_t kTrackColours[] = {0xFF30F030, 0xFFF03030, 0xFF3070F0, 0xFFF0A000,
                                      0xFFA030F0, 0xFF00B0B0, 0xFFB06000, 0xFFF030B0};
constexpr uint32_t kLocationColour = 0xFFF03030;

struct PointIn {
  int32_t Lat = 0;  // degrees × 10^7
  int32_t Lon = 0;  // degrees × 10^7
  int64_t Utc = 0;  // [s since 1970]
  bool HasTime = false;
  std::string Km;    // from our own extension
  std::string Name;  // waypoints only
};

// The track or route being read. Its points are written as they come; only
// those before its first time wait for that time's date.
struct TrackIn {
  std::string Name;
  std::string Driver;  // from our own extension
  bool HasColour = false;
  uint32_t Colour = 0;
  std::string Tail;   // what follows each point's stamp, ending in "</wpt>\n"; empty until the first point
  char Day[10] = {};  // date of the last point with a time
  bool HaveDay = false;
  std::vector<PointIn> Waiting;  // points before the first time
};

// What an element is to the conversion.
enum class Role : uint8_t {
  Other,  // passed over with everything inside
  Gpx,
  Wpt,
  Rte,
  Rtept,
  Trk,
  Trkseg,
  Trkpt,
  Name,  // name of a track, route or waypoint
  Time,  // time of a point
  Extensions,
  OwnDriver,
  OwnColour,
  OwnKm,
};

// Degrees as decimal text to degrees × 10^7, rounded half away from zero.
bool ParseDegrees(std::string_view text, int32_t limit, int32_t* out) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t whole = 0;
  size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (whole < 1000) whole = whole * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  int64_t fraction = 0;  // in 10^-8
  int places = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (places < 8) {
        fraction = fraction * 10 + (text[at] - '0');
        ++places;
      }
      ++at;
      ++digits;
    }
  }
  if (digits == 0 || at != text.size()) return false;
  for (; places < 8; ++places) fraction *= 10;
  const int64_t value = whole * 10000000 + (fraction + 5) / 10;
  if (value > static_cast<int64_t>(limit) * 10000000) return false;
  *out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

// Degrees × 10^7 as text that the GPS file reader (atof, times 10^7,
// truncated) turns back into the same number: seven places, or, where the
// product in doubles falls just short, a half unit more. At most 14 bytes
// at p; returns their end.
char* PutGpsDegrees(char* p, int32_t value) {
  const double x = static_cast<double>(value) / 10000000.0;
  const bool exact = static_cast<int32_t>(x * 10000000.0) == value;
  const int64_t v = value;
  const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
  if (v < 0) *p++ = '-';
  p = std::to_chars(p, p + 4, magnitude / 10000000).ptr;
  *p++ = '.';
  uint64_t fraction = magnitude % 10000000;
  for (int i = 6; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  p += 7;
  if (!exact) *p++ = '5';
  return p;
}

// The start of a wpt or upt element up to its name's text.
void AppendPointHead(std::string& out, std::string_view element, const PointIn& p) {
  char line[96];
  char* at = line;
  at = std::copy(element.begin(), element.end(), at);
  at = std::copy_n(" lat=\"", 6, at);
  at = PutGpsDegrees(at, p.Lat);
  at = std::copy_n("\" lon=\"", 7, at);
  at = PutGpsDegrees(at, p.Lon);
  at = std::copy_n("\"><name>", 8, at);
  out.append(line, static_cast<size_t>(at - line));
}

bool IsLatin1Name(std::string_view encoding) {
  std::string lower;
  for (char c : encoding) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return lower == "iso-8859-1" || lower == "latin1" || lower == "latin-1" || lower == "iso-8859-15" ||
         lower == "windows-1252" || lower == "cp1252" || lower == "iso_8859-1";
}

bool IsUtf8Name(std::string_view encoding) {
  std::string lower;
  for (char c : encoding) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return lower.empty() || lower == "utf-8" || lower == "utf8" || lower == "us-ascii" || lower == "ascii";
}

// A text of the GPX file (UTF-8) as GPS file character data: blanks and
// controls folded into single spaces, characters beyond 16 bits as '?', and
// & < > as the entities the display replaces.
std::string GpsText(std::string_view text) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    if (c >= 0xF0) {
      out.push_back('?');
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

class Converter {
public:
  Converter(std::string_view gpx, const std::string& driverName, std::string& out)
      : reader_(gpx), driverName_(driverName), out_(out) {}

  // Writes the GPS file text to out; false with the reason in error.
  bool Run(std::string* error);

private:
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }
  bool OnStart();
  void OnEnd(Role role);
  Role Classify(std::string_view name, Role parent) const;
  bool ReadPoint(PointIn& point, const char* what);
  void TakePoint(PointIn& point);
  void WritePoint(const PointIn& point, const char* stamp, size_t stampBytes);
  void EndTrack();
  void WriteWaypoints();

  XmlReader reader_;
  const std::string& driverName_;
  std::string& out_;
  std::string error_;
  std::vector<Role> roles_;
  std::vector<std::string> gpxPrefixes_;  // prefixes bound to a GPX namespace
  std::vector<std::string> ownPrefixes_;  // prefixes bound to our namespace
  std::string captured_;                  // text of the open name, time or own element
  TrackIn track_;
  size_t tracksWritten_ = 0;  // tracks with points, for their colours
  size_t points_ = 0;         // track and route points written
  std::vector<PointIn> waypoints_;
  PointIn point_;  // the point being read
  CGpsClock clock_;
};

Role Converter::Classify(std::string_view name, Role parent) const {
  if (parent == Role::Other) return Role::Other;
  std::string_view prefix, local = name;
  for (size_t colon = 0; colon < name.size(); ++colon) {  // names are short: no search call
    if (name[colon] == ':') {
      prefix = name.substr(0, colon);
      local = name.substr(colon + 1);
      break;
    }
  }
  const auto bound = [&](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), prefix) != list.end();
  };
  if (parent == Role::Extensions) {
    if (prefix.empty() || !bound(ownPrefixes_)) return Role::Other;
    if (Same(local, "driver")) return Role::OwnDriver;
    if (Same(local, "color")) return Role::OwnColour;
    if (Same(local, "km")) return Role::OwnKm;
    return Role::Other;
  }
  // Elements of other namespaces, as GPX 1.0 allowed anywhere, pass.
  if (!prefix.empty() && !bound(gpxPrefixes_)) return Role::Other;
  switch (parent) {
    case Role::Gpx:
      if (Same(local, "wpt")) return Role::Wpt;
      if (Same(local, "rte")) return Role::Rte;
      if (Same(local, "trk")) return Role::Trk;
      break;
    case Role::Trk:
      if (Same(local, "trkseg")) return Role::Trkseg;
      if (Same(local, "name")) return Role::Name;
      if (Same(local, "extensions")) return Role::Extensions;
      break;
    case Role::Rte:
      if (Same(local, "rtept")) return Role::Rtept;
      if (Same(local, "name")) return Role::Name;
      if (Same(local, "extensions")) return Role::Extensions;
      break;
    case Role::Trkseg:
      if (Same(local, "trkpt")) return Role::Trkpt;
      break;
    case Role::Wpt:
    case Role::Rtept:
    case Role::Trkpt:
      if (Same(local, "time")) return Role::Time;
      if (Same(local, "name")) return Role::Name;
      if (Same(local, "extensions")) return Role::Extensions;
      break;
    default: break;
  }
  return Role::Other;
}

bool Converter::ReadPoint(PointIn& point, const char* what) {
  point = PointIn();
  bool lat = false, lon = false;
  for (const Attribute& a : reader_.Attributes()) {
    if (Same(a.Name, "lat")) {
      if (!ParseDegrees(a.Value, 90, &point.Lat))
        return Fail(std::string("bad lat '") + std::string(a.Value.substr(0, 40)) + "' of a " + what);
      lat = true;
    } else if (Same(a.Name, "lon")) {
      if (!ParseDegrees(a.Value, 180, &point.Lon))
        return Fail(std::string("bad lon '") + std::string(a.Value.substr(0, 40)) + "' of a " + what);
      lon = true;
    }
  }
  if (!lat || !lon) return Fail(std::string("a ") + what + " without lat and lon");
  return true;
}

bool Converter::OnStart() {
  const std::string_view name = reader_.Name();
  if (roles_.empty()) {
    const size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (local != "gpx")
      return Fail("not a GPX file: the document element is <" + std::string(name.substr(0, 40)) + ">");
  }
  // Namespace bindings: a prefix counts as GPX's or ours wherever it is bound.
  for (const Attribute& a : reader_.Attributes()) {
    if (!StartsWith(a.Name, "xmlns:")) continue;
    const std::string prefix(a.Name.substr(6));
    if (a.Value.substr(0, 30) == "http://www.topografix.com/GPX/") gpxPrefixes_.push_back(prefix);
    if (a.Value == kOwnNamespace) ownPrefixes_.push_back(prefix);
  }
  const Role role = roles_.empty() ? Role::Gpx : Classify(name, roles_.back());
  roles_.push_back(role);
  switch (role) {
    case Role::Trk:
    case Role::Rte: track_ = TrackIn(); break;
    case Role::Trkpt: return ReadPoint(point_, "trkpt");
    case Role::Rtept: return ReadPoint(point_, "rtept");
    case Role::Wpt: return ReadPoint(point_, "wpt");
    case Role::Name:
    case Role::Time:
    case Role::OwnDriver:
    case Role::OwnColour:
    case Role::OwnKm: captured_.clear(); break;
    default: break;
  }
  return true;
}

void Converter::OnEnd(Role role) {
  const Role parent = roles_.empty() ? Role::Other : roles_.back();
  const Role owner = roles_.size() >= 2 ? roles_[roles_.size() - 2] : Role::Other;
  switch (role) {
    case Role::Trk:
    case Role::Rte: EndTrack(); break;
    case Role::Trkpt:
    case Role::Rtept: TakePoint(point_); break;
    case Role::Wpt: waypoints_.push_back(std::move(point_)); break;
    case Role::Time:
      // A time that is no time is as good as none.
      point_.HasTime = ParseXmlDateTime(captured_, &point_.Utc);
      break;
    case Role::Name:
      if (parent == Role::Trk || parent == Role::Rte) {
        track_.Name = GpsText(captured_);
      } else if (parent == Role::Wpt) {
        point_.Name = GpsText(captured_);
      }
      break;
    case Role::OwnDriver:
      if (owner == Role::Trk || owner == Role::Rte) track_.Driver = GpsText(captured_);
      break;
    case Role::OwnColour: {
      uint32_t colour = 0;
      const auto [end, ec] = std::from_chars(captured_.data(), captured_.data() + captured_.size(), colour, 16);
      if ((owner == Role::Trk || owner == Role::Rte) && ec == std::errc() &&
          end == captured_.data() + captured_.size()) {
        track_.HasColour = true;
        track_.Colour = colour | 0xFF000000u;
      }
      break;
    }
    case Role::OwnKm:
      if (owner == Role::Trkpt || owner == Role::Rtept) point_.Km = GpsText(captured_);
      break;
    default: break;
  }
}

void Converter::WritePoint(const PointIn& p, const char* stamp, size_t stampBytes) {
  if (track_.Tail.empty()) {
    // The driver and colour are known by the first point: the format puts
    // a track's name and extensions before its segments.
    const std::string driver = !driverName_.empty()     ? GpsText(driverName_)
                               : !track_.Driver.empty() ? track_.Driver
                                                        : track_.Name;
    const uint32_t colour = track_.HasColour ? track_.Colour : kTrackColours[tracksWritten_ % std::size(kTrackColours)];
    ++tracksWritten_;
    track_.Tail = "</name><driver>" + driver + "</driver><color>" + std::to_string(static_cast<int32_t>(colour)) +
                  "</color></wpt>\n";
  }
  AppendPointHead(out_, "<wpt", p);
  out_.append(stamp, stampBytes);
  if (p.Km.empty()) {
    out_ += track_.Tail;
  } else {
    out_.append(track_.Tail, 0, track_.Tail.size() - 7);
    out_ += "<km>";
    out_ += p.Km;
    out_ += "</km></wpt>\n";
  }
  ++points_;
}

void Converter::TakePoint(PointIn& p) {
  platform::LocalDateTime local;
  if (p.HasTime && clock_.UtcToLocal(p.Utc, &local)) {
    char stamp[19];
    FormatGpsTimeStamp(local, stamp);
    std::memcpy(track_.Day, stamp, sizeof track_.Day);
    if (!track_.HaveDay) {
      track_.HaveDay = true;
      for (const PointIn& waiting : track_.Waiting) WritePoint(waiting, track_.Day, sizeof track_.Day);
      track_.Waiting.clear();
    }
    WritePoint(p, stamp, sizeof stamp);
  } else if (track_.HaveDay) {
    WritePoint(p, track_.Day, sizeof track_.Day);
  } else {
    track_.Waiting.push_back(std::move(p));
  }
}

void Converter::EndTrack() {
  // A track without any time: its points have no stamp at all.
  for (const PointIn& waiting : track_.Waiting) WritePoint(waiting, "", 0);
  track_ = TrackIn();
}

void Converter::WriteWaypoints() {
  const std::string colour = std::to_string(static_cast<int32_t>(kLocationColour));
  for (const PointIn& w : waypoints_) {
    AppendPointHead(out_, "<upt", w);
    platform::LocalDateTime local;
    if (!w.Name.empty()) {
      out_ += w.Name;
    } else if (w.HasTime && clock_.UtcToLocal(w.Utc, &local)) {
      char stamp[19];
      FormatGpsTimeStamp(local, stamp);
      out_.append(stamp, sizeof stamp);
    }
    out_ += "</name><color>" + colour + "</color></upt>\n";
  }
}

bool Converter::Run(std::string* error) {
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gps>\n";
  for (;;) {
    const XmlReader::Event event = reader_.Next();
    if (event == XmlReader::Event::Failed) {
      *error = reader_.Error();
      return false;
    }
    if (event == XmlReader::Event::Done) break;
    if (event == XmlReader::Event::Start) {
      if (roles_.empty()) {
        if (IsLatin1Name(reader_.Encoding())) {
          reader_.SetSingleByte();
        } else if (!IsUtf8Name(reader_.Encoding())) {
          *error = "unsupported encoding '" + std::string(reader_.Encoding().substr(0, 40)) + "'";
          return false;
        }
      }
      if (!OnStart()) {
        *error = error_;
        return false;
      }
    } else if (event == XmlReader::Event::End) {
      const Role role = roles_.back();
      roles_.pop_back();
      OnEnd(role);
    } else if (event == XmlReader::Event::Text && !roles_.empty()) {
      switch (roles_.back()) {
        case Role::Name:
        case Role::Time:
        case Role::OwnDriver:
        case Role::OwnColour:
        case Role::OwnKm: captured_.append(reader_.Text()); break;
        default: break;
      }
    }
  }
  if (points_ + waypoints_.size() == 0) {
    *error = "no track points, route points or waypoints";
    return false;
  }
  WriteWaypoints();
  out_ += "</gps>\n";
  return true;
}

}  // namespace

int ConvertGpxToGpsXml(std::string_view gpx, const std::string& driverName, std::string* gpsXml, std::string* error) {
  std::string reason;
  try {
    if (gpx.size() > kGpxMaxBytes) {
      reason = "GPX input larger than 1 GiB";
    } else if (gpx.size() >= 2 && ((gpx[0] == '\xFF' && gpx[1] == '\xFE') || (gpx[0] == '\xFE' && gpx[1] == '\xFF'))) {
      reason = "GPX in UTF-16 is not supported";
    } else {
      std::string text;
      // Room for the usual case, where the GPS file is the smaller; pages
      // not written are never touched.
      text.reserve(gpx.size() + 4096);
      Converter converter(gpx, driverName, text);
      if (converter.Run(&reason)) {
        if (gpsXml != nullptr) *gpsXml = std::move(text);
        return 0;
      }
    }
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  }
  if (error != nullptr) *error = reason;
  return -1;
}

int ConvertGpxFileToGpsXml(const std::string& path, const std::string& driverName, std::string* gpsXml,
                           std::string* error) {
  std::string reason;
  try {
    platform::ReadOnlyFile file;
    if (!file.Open(path) || platform::IsFolder(path)) {
      reason = "cannot open '" + path + "'";
    } else if (const int64_t size = file.Size(); size < 0) {
      reason = "cannot read '" + path + "'";
    } else if (static_cast<uint64_t>(size) > kGpxMaxBytes) {
      reason = "'" + path + "' is larger than 1 GiB (" + std::to_string(size / (1024 * 1024)) + " MiB)";
    } else if (size == 0) {
      return ConvertGpxToGpsXml(std::string_view(), driverName, gpsXml, error);
    } else {
      // Mapped rather than copied: the file is read once, front to back.
      platform::MappedFile bytes;
      if (!bytes.Map(file)) {
        reason = "cannot read '" + path + "'";
      } else {
        return ConvertGpxToGpsXml(
            std::string_view(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Size())),
            driverName, gpsXml, error);
      }
    }
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  }
  if (error != nullptr) *error = reason;
  return -1;
}

bool IsGpxPath(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view end = path.substr(path.size() - 4);
  return end[0] == '.' && (end[1] | 0x20) == 'g' && (end[2] | 0x20) == 'p' && (end[3] | 0x20) == 'x';
}
