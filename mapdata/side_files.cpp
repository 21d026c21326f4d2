#include "mapdata/side_files.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "platform/file_io.h"
#include "platform/large_memory.h"
#include "platform/system_info.h"

namespace {

constexpr int kFields = 9;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal text to a number the way the C library's conversion reads it:
// leading white space, an optional sign, then as many characters as form a
// number; 0 when there are none.
// Moves p past leading white space and one sign; true for a minus.
bool SkipSpaceAndSign(const char*& p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  if (p < end && (*p == '+' || *p == '-')) return *p++ == '-';
  return false;
}

double NumberOfField(std::string_view field) {
  const char* p = field.data();
  const char* end = p + field.size();
  const bool negative = SkipSpaceAndSign(p, end);
  if (p == end || *p == '-' || *p == '+') return 0.0;
  // Most fields are whole numbers of up to 15 digits, which a double holds
  // exactly: the same value as the general conversion, without it.
  uint64_t whole = 0;
  const char* q = p;
  for (; q < end && q - p < 15 && *q >= '0' && *q <= '9'; ++q) whole = whole * 10 + static_cast<uint64_t>(*q - '0');
  if (q > p && (q == end || ((*q < '0' || *q > '9') && *q != '.' && *q != 'e' && *q != 'E'))) {
    const double exact = static_cast<double>(whole);
    return negative ? -exact : exact;
  }
  double value = 0.0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small gives 0, as with the library call.
    const char* q = p;
    while (q < end && ((*q >= '0' && *q <= '9') || *q == '.')) ++q;
    const bool tiny = q + 1 < end && (*q == 'e' || *q == 'E') && q[1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

// Truncates toward zero, held within the range of the target type (NaN gives 0).
template <typename T>
T TruncateClamped(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// A signed decimal integer: white space, sign, digits; held within int32.
int32_t IntegerOfField(std::string_view field) {
  const char* p = field.data();
  const char* end = p + field.size();
  const bool negative = SkipSpaceAndSign(p, end);
  int64_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (value < (int64_t{1} << 40)) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool StartsWith(std::string_view word, std::string_view prefix) { return word.substr(0, prefix.size()) == prefix; }

int32_t ClassOfWord(std::string_view word) {
  if (StartsWith(word, "city")) return 1;
  if (StartsWith(word, "town")) return 2;
  if (StartsWith(word, "village")) return 3;
  if (StartsWith(word, "hamlet")) return 4;
  if (StartsWith(word, "isolated_dwelling")) return 5;
  if (StartsWith(word, "ocea")) return 10;
  if (StartsWith(word, "cont")) return 20;
  return 5;
}

int32_t CoordinateOfField(std::string_view field) {
  double v = NumberOfField(field);
  if (v > 2147483647.0) v -= 4294967295.0;
  return TruncateClamped<int32_t>(v);
}

// TAB, CR and LF end a field.
constexpr std::array<bool, 256> kEndsField = [] {
  std::array<bool, 256> ends{};
  ends['\t'] = ends['\r'] = ends['\n'] = true;
  return ends;
}();

// The fields of the current line. Fields that a short line does not reach
// keep the text of the line before, except those the caller clears.
class FieldSplitter {
public:
  explicit FieldSplitter(const char* text, std::size_t size) : text_(text) {
    const void* zero = std::memchr(text, '\0', size);
    end_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size;
  }

  // Splits the next line into the fields; false when no line feed follows.
  bool Next() {
    if (pos_ >= end_) return false;
    const void* lf = std::memchr(text_ + pos_, '\n', end_ - pos_);
    if (lf == nullptr) return false;
    std::size_t p = pos_;
    for (int k = 1; k <= kFields; ++k) {
      std::size_t t = p;
      while (t < end_ && !kEndsField[static_cast<unsigned char>(text_[t])]) ++t;
      const std::size_t length = t - p < kMaxSideFieldBytes ? t - p : kMaxSideFieldBytes;
      fields_[static_cast<std::size_t>(k)] = std::string_view(text_ + p, length);
      if (t >= end_) break;
      const std::size_t next = t + 1;
      // Only a line break right after the terminator ends the line's fields,
      // so a line of fewer fields ending in a bare line feed runs on into the
      // next line's text.
      if (next < end_ && (text_[next] == '\r' || text_[next] == '\n')) break;
      p = next;
    }
    pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text_) + 1;
    return true;
  }

  std::string_view& Field(int k) { return fields_[static_cast<std::size_t>(k)]; }

  // The number of lines Next will still give: line feeds before the end.
  std::size_t LinesLeft() const {
    std::size_t lines = 0;
    for (const char* p = text_ + pos_;
         const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(text_ + end_ - p));
         p = static_cast<const char*>(lf) + 1) {
      ++lines;
    }
    return lines;
  }

private:
  const char* text_;
  std::size_t end_ = 0;
  std::size_t pos_ = 0;
  // Views into the text, which outlives the splitter.
  std::array<std::string_view, kFields + 1> fields_;
};

// The bytes of a side file, zero-terminated.
class SideFileText {
public:
  SideFileText() = default;
  SideFileText(const SideFileText&) = delete;
  SideFileText& operator=(const SideFileText&) = delete;
  ~SideFileText() { platform::FreeLarge(bytes_, capacity_); }

  // Reads the whole file; false when it cannot be read or is too large.
  bool Read(const std::string& path) {
    if (!platform::PathExists(path)) return false;
    platform::ReadOnlyFile file;
    if (!file.Open(path)) return false;
    const int64_t length = file.Size();
    if (length < 0 || length >= kMaxSideFileBytes) return false;
    capacity_ = static_cast<std::size_t>(length) + 1;
    bytes_ = static_cast<char*>(platform::AllocateLarge(capacity_, true));
    if (bytes_ == nullptr) return false;
    const int64_t got = file.ReadAt(0, bytes_, length);
    if (got < 0) return false;
    size_ = static_cast<std::size_t>(got);
    bytes_[size_] = '\0';
    return true;
  }

  const char* Data() const { return bytes_; }
  std::size_t Size() const { return size_; }

private:
  char* bytes_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace

COSMSideLists::~COSMSideLists() { ClearSideLists(); }

int COSMSideLists::ClearSideLists() {
  ClearCityList(OceanPlaces);
  ClearCityList(CityPlaces0);
  ClearCityList(CityPlaces1);
  ClearCityList(CityPlaces2);
  ClearCityList(CityPlaces3);
  ClearCityList(CityPlaces4);
  ClearCityList(CsPlaces);
  ClearCityList(Cs1Places);
  ClearCityList(PlaceScratch);
  ClearSymbolList(StreetSymbols1);
  ClearSymbolList(StreetSymbols2);
  ClearSymbolList(StreetSymbols3);
  ClearSymbolList(SymbolScratch);
  return 0;
}

int ClearCityList(CityList& list) {
  list.clear();
  return 0;
}

int ClearSymbolList(SymbolList& list) {
  list.clear();
  return 0;
}

int32_t PlaceClassOfWord(const char* word) { return ClassOfWord(word); }

int32_t PlaceCoordinateOfField(const char* field) { return CoordinateOfField(field); }

namespace {

// Makes room for the records to come; without it the list grows as it goes.
template <typename List>
void ReserveRecords(List& out, std::size_t count) {
  try {
    out.reserve(count);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void ParsePlaceText(const char* text, std::size_t size, CityList& out) {
  FieldSplitter split(text, size);
  ReserveRecords(out, split.LinesLeft());
  for (;;) {
    for (int k = 5; k <= 8; ++k) split.Field(k) = {};
    if (!split.Next()) break;
    COSMCityValues& place = out.Emplace();
    // Field 1 is our own number of the place and is not kept.
    place.Lat = CoordinateOfField(split.Field(2));
    place.Lon = CoordinateOfField(split.Field(3));
    place.Value = NumberOfField(split.Field(4));
    place.DefaultName = split.Field(5);
    const std::string_view name = !split.Field(6).empty()   ? split.Field(6)
                                  : !split.Field(7).empty() ? split.Field(7)
                                  : !split.Field(8).empty() ? split.Field(8)
                                                            : split.Field(5);
    place.Name = name;
    place.PlaceClass = ClassOfWord(split.Field(9));
  }
}

void ParseStreetSymbolText(const char* text, std::size_t size, SymbolList& out) {
  FieldSplitter split(text, size);
  ReserveRecords(out, split.LinesLeft());
  for (;;) {
    split.Field(7) = {};
    if (!split.Next()) break;
    COSMStreetSymbols& symbol = out.Emplace();
    symbol.SymbolId = TruncateClamped<int64_t>(NumberOfField(split.Field(1)));
    symbol.SymbolClass = IntegerOfField(split.Field(3));
    symbol.Text = split.Field(7);
    symbol.Lat = IntegerOfField(split.Field(8));
    symbol.Lon = IntegerOfField(split.Field(9));
  }
}

namespace {

// Reads a side file into a scratch list with its parser; the records read
// before memory ran out are kept. Returns the number of records and writes
// the timing line that names them.
template <typename List, typename Parser>
int ReadIntoScratch(const std::string& path, List& scratch, int (*clear)(List&), Parser parse, const char* what) {
  const uint32_t start = platform::TickCount();
  clear(scratch);
  {
    SideFileText text;
    if (text.Read(path)) {
      try {
        parse(text.Data(), text.Size(), scratch);
      } catch (const std::bad_alloc&) {
        // Out of memory: keep the records read so far.
      }
    }
  }
  const int count = static_cast<int>(scratch.size());
  platform::DebugPrintf("whole time = %i ms for %i %s\r\n", static_cast<int>(platform::TickCount() - start), count,
                        what);
  return count;
}

}  // namespace

int ReadPlaceFile(COSMSideLists& reader, const std::string& path) {
  return ReadIntoScratch(path, reader.PlaceScratch, &ClearCityList, &ParsePlaceText, "cities");
}

int ReadStreetSymbolFile(COSMSideLists& reader, const std::string& path) {
  return ReadIntoScratch(path, reader.SymbolScratch, &ClearSymbolList, &ParseStreetSymbolText, "street symbols");
}

std::vector<int32_t> BuildLetterIndex(const CityList& places) {
  std::vector<int32_t> index;
  for (std::size_t j = 0; j < places.size(); ++j) {
    const std::string& name = places[j]->Name;
    int c = 0;
    if (!name.empty()) {
      unsigned char first = static_cast<unsigned char>(name[0]);
      if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
      c = static_cast<int8_t>(first);
    }
    int k = static_cast<int>(index.size());
    const int d = c - 65;
    if (c == 65 + k || (k <= 26 && c > 90)) {
      const int x = d < 27 ? d : 27;
      for (; k <= x; ++k) index.push_back(static_cast<int32_t>(j));
    }
  }
  return index;
}

void WriteLetterIndexLines(const std::vector<int32_t>& index) {
  for (std::size_t i = 0; i < index.size(); ++i) {
    platform::DebugPrintf("%2i = %08i\r\n", static_cast<int>(i), static_cast<int>(index[i]));
  }
}
