/*
 * Turns tab-separated text into place entries and writes single entries back as text.
 * ReadPostcodeList loads the file into one buffer and hands it to ParsePostcodeText, which cuts it
 * into lines and passes each data line to ParsePostcodeLine. Bad lines only raise a counter, so
 * one damaged line does not cost the rest of the list. FormatPostcodeLine goes the other way and
 * shares the byte limits with the parser.
 */
#include "mapdata/postcode_list.h"

#include <new>

#include "platform/file_io.h"

namespace {

inline constexpr int64_t kMaxLat = 900000000;   // degrees × 10^7
inline constexpr int64_t kMaxLon = 1800000000;  // degrees × 10^7

bool IsPostcodeByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-';
}

// An optional '-' and 1 to 10 digits, within ±limit.
bool ParseCoordinate(std::string_view field, int64_t limit, int32_t& out) {
  size_t i = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (negative) i = 1;
  const size_t digits = field.size() - i;
  // A lone "-" leaves no digits and is refused. Ten digits reach at most 9999999999, so the sum
  // below cannot overflow int64_t.
  if (digits == 0 || digits > 10) return false;
  int64_t value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    value = value * 10 + (field[i] - '0');
  }
  if (value > limit) return false;
  // Both limits lie below 2147483647, so the narrowing loses nothing: "-1800000000" passes as a
  // longitude, while "1800000001" was refused above.
  out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

// The next TAB-separated field from pos on; pos moves past its TAB, or to
// npos after the last field.
std::string_view NextField(std::string_view line, size_t& pos) {
  const size_t tab = line.find('\t', pos);
  std::string_view field = line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
  pos = tab == std::string_view::npos ? std::string_view::npos : tab + 1;
  return field;
}

// Appends at most limit bytes. The cut looks at the first byte left out: with limit 16 and a
// two-byte character at offsets 15 and 16, text[16] is a continuation byte, so length drops to 15
// and the whole character goes.
void AppendClean(std::string& line, std::string_view text, size_t limit) {
  size_t length = text.size() < limit ? text.size() : limit;
  // Never cut inside a UTF-8 sequence.
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  }
}

}  // namespace

bool ParsePostcodeLine(std::string_view line, PostcodeEntry& out) {
  size_t pos = 0;
  const std::string_view code = NextField(line, pos);
  // Each field but the last must end in a TAB. Calling NextField again with pos at npos would make
  // substr throw std::out_of_range.
  if (pos == std::string_view::npos) return false;
  const std::string_view place = NextField(line, pos);
  if (pos == std::string_view::npos) return false;
  const std::string_view lat = NextField(line, pos);
  if (pos == std::string_view::npos) return false;
  const std::string_view lon = NextField(line, pos);
  if (pos != std::string_view::npos) return false;  // a fifth field

  if (code.size() > kMaxPostcodeBytes) return false;
  for (char c : code)
    if (!IsPostcodeByte(c)) return false;
  if (place.empty() || place.size() > kMaxPostcodePlaceBytes) return false;
  for (char c : place)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  // Parsed into locals first, so a good latitude followed by a bad longitude leaves out untouched.
  int32_t latValue = 0, lonValue = 0;
  if (!ParseCoordinate(lat, kMaxLat, latValue) || !ParseCoordinate(lon, kMaxLon, lonValue)) return false;

  out.Postcode.assign(code);
  out.Place.assign(place);
  out.Lat = latValue;
  out.Lon = lonValue;
  return true;
}

void ParsePostcodeText(std::string_view text, PostcodeList& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t feed = text.find('\n', pos);
    const size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(pos, end - pos);
    // Moved on before the line is judged, so that the continue below cannot loop on the same line.
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    PostcodeEntry entry;
    if (ParsePostcodeLine(line, entry)) {
      out.Entries.push_back(std::move(entry));
    } else {
      ++out.BadLines;
    }
  }
}

std::string FormatPostcodeLine(const PostcodeEntry& entry) {
  std::string line;
  AppendClean(line, entry.Postcode, kMaxPostcodeBytes);
  line.push_back('\t');
  AppendClean(line, entry.Place, kMaxPostcodePlaceBytes);
  line.push_back('\t');
  line += std::to_string(entry.Lat);
  line.push_back('\t');
  line += std::to_string(entry.Lon);
  line.push_back('\n');
  return line;
}

int ReadPostcodeList(const std::string& path, PostcodeList& out) {
  // Emptied before the first return, so no failure leaves old entries behind.
  out = PostcodeList{};
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return -1;
  const int64_t size = file.Size();
  if (size < 0 || size > kMaxPostcodeFileBytes) return -1;
  try {
    std::string text(static_cast<size_t>(size), '\0');
    int64_t done = 0;
    while (done < size) {
      const int64_t got = file.ReadAt(done, text.data() + done, size - done);
      if (got <= 0) break;  // shrunk while reading, or an error: parse what came
      done += got;
    }
    // Drops the zero bytes that a short read left unfilled; they would otherwise be parsed as
    // text.
    text.resize(static_cast<size_t>(done));
    ParsePostcodeText(text, out);
  } catch (const std::bad_alloc&) {
    // Running out of memory discards the entries parsed so far, whereas a short read keeps them
    // and returns 0.
    out = PostcodeList{};
    return -1;
  }
  return 0;
}
