#include "gps/gps_load.h"

#include "gps/gps_layer.h"
#include "gps/gpx_import.h"
#include "platform/file_io.h"
#include "render/layer.h"
#include "render/layer_drawers.h"
#include "render/layer_loaders.h"
#include "xml/xml_parse.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, declared here
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

constexpr uint32_t kPointColour = 0xFF30F030;  // default of a track point
constexpr uint32_t kLocationColour = 0;        // default of a location
constexpr const char* kAllDrivers = "alle Fahrer";
constexpr const char* kAllDays = "alle Tage";
constexpr size_t kDayKeyBytes = 10;

// The numbers in the file use points whatever locale the process runs in.
locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

void CommasToPoints(std::string& text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The first min(left, 8) bytes from p as a little-endian word, zeros above.
uint64_t EightBytes(const char* p, size_t left) {
  uint64_t word = 0;
  if (left >= 8) {
    std::memcpy(&word, p, 8);
    return word;
  }
  unsigned shift = 0;
  if ((left & 4) != 0) {
    uint32_t four = 0;
    std::memcpy(&four, p, 4);
    word = four;
    shift = 32;
    p += 4;
  }
  if ((left & 2) != 0) {
    uint16_t two = 0;
    std::memcpy(&two, p, 2);
    word |= static_cast<uint64_t>(two) << shift;
    shift += 16;
    p += 2;
  }
  if ((left & 1) != 0) word |= static_cast<uint64_t>(static_cast<unsigned char>(*p)) << shift;
  return word;
}

// Per byte, its high bit set when the byte is no ASCII digit; exact for
// every byte, as no carry or borrow crosses between them.
uint64_t NonDigitBits(uint64_t bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  const uint64_t fromZero = (bytes | kHighBits) - 0x3030303030303030;    // high bit clear below '0'
  const uint64_t aboveNine = (bytes & ~kHighBits) + 0x4646464646464646;  // high bit set above '9'
  return (bytes | ~fromZero | aboveNine) & kHighBits;
}

// How many of the word's bytes, from its lowest on, are ASCII digits.
size_t LeadingDigits(uint64_t bytes) {
  const uint64_t other = NonDigitBits(bytes);
  return other == 0 ? 8 : static_cast<size_t>(std::countr_zero(other)) / 8;
}

// The number that eight ASCII digits in a word make, the first in its
// lowest byte; zero bytes count as leading zeros.
uint64_t DigitsValue(uint64_t bytes) {
  bytes = ((bytes & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  bytes = ((bytes & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return ((bytes & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

// The digits of the plain form in 8 to 16 bytes, the length of nearly all
// coordinates and colours the files hold, read in two overlapping words:
// at most 7 digits before a decimal point (or comma, when `comma` is set)
// and at most 8 after it, or 15 digits without one. Returns false, having
// set nothing, for any other text, which the general reading then decides.
bool DigitsInTwoWords(const char* p, size_t n, bool comma, uint64_t* digits, size_t* fraction) {
  uint64_t first = 0, last = 0;
  std::memcpy(&first, p, 8);
  std::memcpy(&last, p + n - 8, 8);  // bytes n - 8 to n
  const uint64_t firstOther = NonDigitBits(first);
  const uint64_t lastOther = NonDigitBits(last);
  // The digits of a word's top `count` bytes, all of them when count is 8.
  const auto topDigits = [](uint64_t word, size_t count) {
    return count == 0 ? 0 : DigitsValue(word & (~uint64_t{0} << (8 * (8 - count))));
  };
  if ((firstOther | lastOther) == 0) {
    if (n > 15) return false;
    *digits = DigitsValue(first) * kPowersOfTen[n - 8] + topDigits(last, n - 8);
    *fraction = 0;
    return true;
  }
  if (firstOther == 0) return false;
  const auto point = static_cast<size_t>(std::countr_zero(firstOther)) / 8;
  if (p[point] != '.' && !(comma && p[point] == ',')) return false;
  const size_t decimals = n - 1 - point;
  if (decimals > 8) return false;
  // Nothing but the point may be other than a digit.
  const uint64_t firstRest = firstOther & ~(uint64_t{0x80} << (8 * point));
  const uint64_t lastRest = point + 8 >= n ? lastOther & ~(uint64_t{0x80} << (8 * (point + 8 - n))) : lastOther;
  if ((firstRest | lastRest) != 0) return false;
  const uint64_t whole = point == 0 ? 0 : DigitsValue(first << (8 * (8 - point)));
  *digits = whole * kPowersOfTen[decimals] + topDigits(last, decimals);
  *fraction = decimals;
  return true;
}

// Decimal numbers of the plain form the files hold, converted without the
// C library: an optional sign, digits, and at most one decimal point (or
// comma, when `comma` is set) with digits, and nothing else. With at most
// 15 digits the digits form an integer a double holds exactly, and 10^k up
// to k = 22 is exact too, so one division rounds once, correctly: the
// result is bit for bit what strtod gives. Other texts return false.
bool PlainDecimal(std::string_view text, bool comma, double* out) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t digits = 0;
  size_t fraction = 0;
  const auto n = static_cast<size_t>(end - p);
  if (n < 8 || n > 16 || !DigitsInTwoWords(p, n, comma, &digits, &fraction)) {
    // The digits are counted by where they end, not one by one, and taken
    // up to eight at a time.
    digits = 0;
    const auto readDigits = [&p, end, &digits] {
      for (;;) {
        const auto left = static_cast<size_t>(end - p);
        if (left == 0) return;
        const uint64_t eight = EightBytes(p, left);
        const size_t count = LeadingDigits(eight);
        if (count == 0) return;
        digits = digits * kPowersOfTen[count] + DigitsValue(eight << (8 * (8 - count)));
        p += count;
        if (count < 8) return;
      }
    };
    const char* const whole = p;
    readDigits();
    size_t count = static_cast<size_t>(p - whole);
    if (p < end && (*p == '.' || (comma && *p == ','))) {
      const char* const decimals = ++p;
      readDigits();
      fraction = static_cast<size_t>(p - decimals);
      count += fraction;
    }
    if (p != end || count == 0 || count > 15) return false;
  }
  // A whole number needs no division (by one, which changes no bit).
  const double value = fraction == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[fraction];
  *out = negative ? -value : value;
  return true;
}

int32_t DegreesFromDouble(double degrees) {
  const double world = degrees * 10000000.0;
  if (std::isnan(world)) return 0;
  if (world >= 2147483648.0) return INT32_MAX;
  if (world <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(world);
}

uint32_t ColourFromDouble(double value) {
  int64_t whole = 0;
  if (std::isnan(value)) {
    whole = 0;
  } else if (value >= 9223372036854775808.0) {
    whole = INT64_MAX;
  } else if (value < -9223372036854775808.0) {
    whole = INT64_MIN;
  } else {
    whole = static_cast<int64_t>(value);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

// The attribute lists the files hold, name="value" pairs parted by single
// spaces (names without space, '=' or quote, values without quote, neither
// empty), split without copying: the general split gives exactly these
// pairs for them. Returns false, having taken nothing, for any other list.
template <class Take>
bool QuotedPairs(std::string_view list, const Take& take) {
  // Filled before read: left uninitialised, as zeroing them all would cost
  // more than the split.
  struct Pair {
    const char* name;
    size_t nameSize;
    const char* value;
    size_t valueSize;
  };
  Pair pairs[8];
  size_t count = 0;
  size_t i = 0;
  const size_t n = list.size();
  while (i < n) {
    if (count == 8) return false;
    // The name: up to the '=', without space or quote.
    const size_t eq = FindFirstOfThree(list.data(), i, n, '=', ' ', '"');
    if (eq == n || list[eq] != '=' || eq == i || eq + 1 >= n || list[eq + 1] != '"') return false;
    const size_t close = FindFirstOfThree(list.data(), eq + 2, n, '"', '"', '"');
    if (close == n || close == eq + 2) return false;
    pairs[count] = {list.data() + i, eq - i, list.data() + eq + 2, close - eq - 2};
    ++count;
    i = close + 1;
    if (i == n) break;
    if (list[i] != ' ' || i + 1 == n) return false;
    ++i;
  }
  for (size_t p = 0; p < count; ++p) {
    take(std::string_view(pairs[p].name, pairs[p].nameSize), std::string_view(pairs[p].value, pairs[p].valueSize));
  }
  return true;
}

// One record from an element read as views, or from a node the reader
// built (both give the same views).
class RecordBuilder {
public:
  std::unique_ptr<COSMGPS> Build(const CXMLFlatElement& element, uint32_t colour) {
    auto record = std::make_unique<COSMGPS>();
    record->Color = colour;
    // Later occurrences overwrite earlier ones.
    const auto take = [&record](std::string_view name, std::string_view value) {
      if (name == "lat") {
        record->Lat = ParseGpsDegrees(value);
      } else if (name == "lon") {
        record->Lon = ParseGpsDegrees(value);
      } else if (name == "user") {
        record->User = ParseGpsUser(value);
      }
    };
    if (!QuotedPairs(element.Node.Attributes, take)) {
      CXMLObject::ForEachAttribute(element.Node.Attributes, name_, value_,
                                   [&take](const std::string& name, const std::string& value) { take(name, value); });
    }
    for (size_t i = 0; i < element.ChildCount; ++i) {
      const CXMLFlatNode& child = element.Children[i];
      if (child.Name == "name") {
        record->Name = child.Text;
      } else if (child.Name == "driver") {
        record->Driver = child.Text;
      } else if (child.Name == "color") {
        record->Color = ParseGpsColour(child.Text);
      } else if (child.Name == "km") {
        record->Km = child.Text;
      }
    }
    return record;
  }

  // The views of a node the reader built.
  std::unique_ptr<COSMGPS> Build(const CXMLObject& node, uint32_t colour) {
    children_.clear();
    for (const auto& child : node.Children) children_.push_back({child->Name, child->Attributes, child->Text});
    CXMLFlatElement element;
    element.Node = {node.Name, node.Attributes, node.Text};
    element.Children = children_.data();
    element.ChildCount = children_.size();
    return Build(element, colour);
  }

private:
  std::string name_, value_;  // attribute buffers, reused per record
  std::vector<CXMLFlatNode> children_;
};

bool IsAsciiLetter(char c) { return static_cast<unsigned>((static_cast<unsigned char>(c) | 0x20U) - 'a') < 26U; }

bool IsBlankInElement(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A track point as the exports write it, one per line:
//   <wpt lat="…" lon="…" user="…"><name>…</name><driver>…</driver>…</wpt>
// read straight into `record` in one pass over its bytes, which start at
// the first name byte. Only bytes the XML reader would hand over as views
// are taken, and then the record is the one RecordBuilder makes of those
// views: attribute and child names of letters, pairs parted by single
// spaces, no empty value, values free of quotes, texts and values free of
// '<', '>' and zero bytes, children without attributes or children, end
// tags that name their element. The driver's bytes go to `driver`, not to
// the record, which gets the text the collector shares among the points of
// that driver. Returns the bytes used, 0 for any other child (the record is
// then half filled and thrown away).
size_t ReadPlainTrackPoint(const char* bytes, size_t count, COSMGPS& record, std::string_view& driver) {
  const char* p = bytes;
  const char* const end = bytes + std::min(count, kFlatChildBytes);
  const auto left = [&p, end] { return static_cast<size_t>(end - p); };
  // Names the record keeps are matched whole, in a few compares each.
  const auto startsWith = [&p, &left]<size_t N>(const char(&literal)[N]) {
    return left() >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
  };
  // Text up to the next '<', where p then stands.
  std::string_view text;
  const auto textToTag = [&p, &left, &text] {
    const size_t lt = FindFirstOfThree(p, 0, left(), '<', '>', '\0');
    if (lt == left() || p[lt] != '<') return false;
    text = {p, lt};
    p += lt;
    return true;
  };
  // The text of a child whose start tag takes `open` bytes, and its end tag.
  const auto childText = [&p, &startsWith, &textToTag]<size_t N>(size_t open, const char(&close)[N]) {
    p += open;
    if (!textToTag() || !startsWith(close)) return false;
    p += N - 1;
    return true;
  };

  if (!startsWith("wpt ")) return 0;
  p += 4;
  record.Color = kPointColour;
  for (int pairs = 0;; ++pairs) {
    // Beyond this the general split takes the list.
    if (pairs == 8) return 0;
    enum { kOther, kLat, kLon, kUser } which = kOther;
    if (startsWith("lat=\"")) {
      which = kLat;
      p += 5;
    } else if (startsWith("lon=\"")) {
      which = kLon;
      p += 5;
    } else if (startsWith("user=\"")) {
      which = kUser;
      p += 6;
    } else {
      const char* const name = p;
      while (p < end && IsAsciiLetter(*p)) ++p;
      if (p == name || left() < 2 || p[0] != '=' || p[1] != '"') return 0;
      p += 2;
    }
    const size_t close = FindFirstOfThree(p, 0, left(), '"', '>', '\0');
    if (close == 0 || close == left() || p[close] != '"') return 0;
    const std::string_view value(p, close);
    if (which == kLat) {
      record.Lat = ParseGpsDegrees(value);
    } else if (which == kLon) {
      record.Lon = ParseGpsDegrees(value);
    } else if (which == kUser) {
      record.User = ParseGpsUser(value);
    }
    p += close + 1;
    if (p == end) return 0;
    if (*p == '>') break;
    if (*p != ' ') return 0;
    ++p;
  }
  ++p;
  // The point's own text or blanks: not kept.
  if (!textToTag()) return 0;
  for (;;) {
    ++p;  // past the '<'
    if (startsWith("/wpt>")) return static_cast<size_t>(p + 5 - bytes);
    if (startsWith("name>")) {
      if (!childText(5, "</name>")) return 0;
      record.Name = text;
    } else if (startsWith("driver>")) {
      if (!childText(7, "</driver>")) return 0;
      driver = text;
    } else if (startsWith("color>")) {
      if (!childText(6, "</color>")) return 0;
      record.Color = ParseGpsColour(text);
    } else if (startsWith("km>")) {
      if (!childText(3, "</km>")) return 0;
      record.Km = text;
    } else {
      // A child the record does not keep.
      const char* const name = p;
      while (p < end && IsAsciiLetter(*p)) ++p;
      const auto size = static_cast<size_t>(p - name);
      if (size == 0 || p == end || *p != '>') return 0;
      ++p;
      if (!textToTag() || left() < size + 3 || p[1] != '/' || std::memcmp(p + 2, name, size) != 0 ||
          p[size + 2] != '>') {
        return 0;
      }
      p += size + 3;
    }
    while (p < end && IsBlankInElement(*p)) ++p;
    if (p == end || *p != '<') return 0;
  }
}

// The runs of points of one day, in point order: the first ten bytes of a
// time stamp name its day (all of a shorter one). Kept while points are
// read, where their names are at hand, instead of walking a million records
// again afterwards.
class DayRuns {
public:
  void Add(std::string_view name, size_t index) {
    const size_t size = std::min(name.size(), kDayKeyBytes);
    if (!runs_.empty() && Same(runs_.back(), name.data(), size)) {
      runs_.back().last = index;
      return;
    }
    Run run;
    std::memcpy(run.key, name.data(), size);
    run.size = size;
    run.first = run.last = index;
    runs_.push_back(run);
  }

  // The runs of points that follow `offset` points counted here.
  void Append(const DayRuns& later, size_t offset) {
    for (Run run : later.runs_) {
      run.first += offset;
      run.last += offset;
      if (!runs_.empty() && Same(runs_.back(), run.key, run.size)) {
        runs_.back().last = run.last;
      } else {
        runs_.push_back(run);
      }
    }
  }

  void Clear() { runs_.clear(); }

  // The day list of `count` points: "alle Tage" over all of them, then one
  // entry per run. A first run whose key is that very text counts as part
  // of it, as a walk that starts with "alle Tage" as its last day finds.
  GpsRecordList DayList(size_t count) const {
    GpsRecordList days;
    days.reserve(runs_.size() + 1);
    auto all = std::make_unique<COSMGPS>();
    all->Name = kAllDays;
    all->Lon = 0;
    all->Lat = static_cast<int32_t>(count) - 1;
    days.push_back(std::move(all));
    size_t r = 0;
    if (!runs_.empty() && std::string_view(runs_[0].key, runs_[0].size) == kAllDays) {
      days[0]->Lat = static_cast<int32_t>(runs_[0].last);
      r = 1;
    }
    for (; r < runs_.size(); ++r) {
      auto day = std::make_unique<COSMGPS>();
      day->Lon = static_cast<int32_t>(runs_[r].first);
      day->Lat = static_cast<int32_t>(runs_[r].last);
      day->Name = std::string_view(runs_[r].key, runs_[r].size);
      days.push_back(std::move(day));
    }
    return days;
  }

private:
  struct Run {
    char key[kDayKeyBytes] = {};
    size_t size = 0;
    size_t first = 0;
    size_t last = 0;
  };

  // Nearly every key is a full date: ten bytes compared in two loads.
  static bool Same(const Run& run, const char* key, size_t size) {
    if (run.size != size) return false;
    return size == kDayKeyBytes ? std::memcmp(run.key, key, kDayKeyBytes) == 0 : std::memcmp(run.key, key, size) == 0;
  }

  std::vector<Run> runs_;
};

// The children of the document element, converted as they are read so a
// huge file is never held as a tree.
class GpsCollector : public CXMLChildSink {
public:
  GpsCollector() {
    drivers.push_back(std::make_unique<std::string>(kAllDrivers));
    keys_.push_back(KeyOf(kAllDrivers));
    sharers_.emplace_back(kAllDrivers);
  }

  void Take(std::unique_ptr<CXMLObject> child) override {
    if (child->Name == "wpt") {
      AddPoint(builder_.Build(*child, kPointColour));
    } else if (child->Name == "upt") {
      locations.push_back(builder_.Build(*child, kLocationColour));
    }
    spare_ = std::move(child);
  }

  std::unique_ptr<CXMLObject> Reuse() override { return std::move(spare_); }

  bool WantsFlat() const override { return true; }

  void TakeFlat(const CXMLFlatElement& child) override {
    if (child.Node.Name == "wpt") {
      AddPoint(builder_.Build(child, kPointColour));
    } else if (child.Node.Name == "upt") {
      locations.push_back(builder_.Build(child, kLocationColour));
    }
  }

  // Reads the child whose '<' is at bytes[0] as the XML reader would take
  // it as views (see ScanFlatChild); returns the bytes it takes from its
  // '<' on, 0 when the reader would not take it so.
  size_t ReadChild(const char* bytes, size_t count) {
    if (count < 2) return 0;
    size_t used = 0;
    // A record is made only for what starts as a track point.
    if (count > 4 && std::memcmp(bytes + 1, "wpt ", 4) == 0) {
      auto point = std::make_unique<COSMGPS>();
      std::string_view driver;
      used = ReadPlainTrackPoint(bytes + 1, count - 1, *point, driver);
      if (used > 0) AddPoint(std::move(point), &driver);
    }
    if (used == 0) {
      used = ScanFlatChild(bytes + 1, count - 1, name_, element_, children_);
      if (used == 0) return 0;
      TakeFlat(element_);
    }
    return 1 + used;
  }

  // Appends what another collector read from the bytes that follow those
  // read here, as if this one had read them itself.
  void Append(GpsCollector& later) {
    days.Append(later.days, points.size());
    later.days.Clear();
    points.insert(points.end(), std::make_move_iterator(later.points.begin()),
                  std::make_move_iterator(later.points.end()));
    locations.insert(locations.end(), std::make_move_iterator(later.locations.begin()),
                     std::make_move_iterator(later.locations.end()));
    // Its drivers are in the order they first come in its points; the ones
    // new here come in that order here too. The first is "alle Fahrer".
    for (size_t d = 1; d < later.drivers.size(); ++d) {
      if (FindDriver(*later.drivers[d]) < 0) AddDriver(std::move(later.drivers[d]));
    }
    later.points.clear();
    later.locations.clear();
  }

  // Makes room for the points of `bytes` of the document once the first
  // ones were read from `read` of them: a list that grows by doubling makes
  // fresh memory present about twice over and copies it on the way.
  void ExpectPoints(uint64_t read, uint64_t bytes) {
    if (judged_ || points.size() < kPointsToJudge) return;
    judged_ = true;
    if (read == 0 || bytes <= read) return;
    const double perByte = static_cast<double>(points.size()) / static_cast<double>(read);
    const auto expected = static_cast<size_t>(perByte * static_cast<double>(bytes) * 1.02) + kPointsToJudge;
    try {
      points.reserve(expected);
    } catch (const std::bad_alloc&) {
      // Only a guess: the list grows as it needs.
    }
  }

  GpsRecordList points;
  GpsRecordList locations;
  std::vector<std::unique_ptr<std::string>> drivers;
  DayRuns days;  // of points

private:
  // With `sharedDriver`, the point gets the text shared among the points of
  // that driver; otherwise it keeps the driver text it has.
  void AddPoint(std::unique_ptr<COSMGPS> point, const std::string_view* sharedDriver = nullptr) {
    const std::string_view driver = sharedDriver != nullptr ? *sharedDriver : std::string_view(point->Driver);
    int64_t d = FindDriver(driver);
    if (d < 0) d = AddDriver(std::make_unique<std::string>(driver));
    if (sharedDriver != nullptr) sharers_[static_cast<size_t>(d)].Give(point->Driver);
    days.Add(point->Name, points.size());
    points.push_back(std::move(point));
  }

  // Returns the driver's index.
  int64_t AddDriver(std::unique_ptr<std::string> driver) {
    // The lists stay as long as each other, also when memory runs out: room
    // first, then the appends, which cannot fail.
    const auto room = [](auto& list) {
      if (list.size() == list.capacity()) list.reserve(std::max<size_t>(16, list.capacity() * 2));
    };
    room(drivers);
    room(keys_);
    room(sharers_);
    CGpsTextSharer sharer(*driver);
    if (!known_.empty() || drivers.size() + 1 > kListedDrivers) {
      if (known_.empty()) {
        for (size_t d = 0; d < drivers.size(); ++d) known_.emplace(*drivers[d], d);
      }
      known_.emplace(*driver, drivers.size());
    }
    keys_.push_back(KeyOf(*driver));
    sharers_.push_back(std::move(sharer));
    drivers.push_back(std::move(driver));
    return static_cast<int64_t>(drivers.size()) - 1;
  }

  // A driver's length and its first eight bytes: two words that tell nearly
  // all drivers of a fleet apart without a call to compare bytes.
  struct DriverKey {
    uint64_t size = 0;
    uint64_t head = 0;
    bool operator==(const DriverKey&) const = default;
  };

  static DriverKey KeyOf(std::string_view driver) {
    DriverKey key;
    key.size = driver.size();
    // A point without a driver hands over a view without bytes.
    if (!driver.empty()) std::memcpy(&key.head, driver.data(), std::min<size_t>(driver.size(), sizeof key.head));
    return key;
  }

  // The index of a driver in drivers, -1 for a new one. A fleet has a few
  // drivers: a look along the list beats hashing each point's driver; a
  // file with many switches to a map.
  int64_t FindDriver(std::string_view driver) const {
    if (!known_.empty()) {
      const auto found = known_.find(driver);
      return found != known_.end() ? static_cast<int64_t>(found->second) : -1;
    }
    const DriverKey key = KeyOf(driver);
    for (size_t d = 0; d < keys_.size(); ++d) {
      if (keys_[d] == key && (key.size <= sizeof key.head || *drivers[d] == driver)) return static_cast<int64_t>(d);
    }
    return -1;
  }

  static constexpr size_t kListedDrivers = 16;
  static constexpr size_t kPointsToJudge = 4096;

  bool judged_ = false;  // ExpectPoints made its guess

  RecordBuilder builder_;
  std::string name_;  // for ReadChild, reused per child
  CXMLFlatElement element_;
  std::vector<CXMLFlatNode> children_;
  std::unique_ptr<CXMLObject> spare_;    // the last node, read into again
  std::vector<DriverKey> keys_;          // of the strings in drivers
  std::vector<CGpsTextSharer> sharers_;  // of the strings in drivers, for the points read here
  // Views of the strings in drivers with their index, once there are many.
  std::unordered_map<std::string_view, size_t> known_;
};

// The bytes of a document: a file read in windows through a handle of its
// own (positional reads, so threads share it), or bytes in memory.
class DocumentBytes {
public:
  explicit DocumentBytes(std::string_view memory) : memory_(memory), size_(memory.size()) {}
  DocumentBytes(const platform::ReadOnlyFile& file, uint64_t size) : file_(&file), size_(size) {}

  uint64_t Size() const { return size_; }

  // The bytes from `at` on: more than kFlatChildBytes + 1 of them (a '<',
  // a name byte and the reader's look-ahead), or all up to the end; fewer
  // when a read fails. Valid until the next call.
  std::string_view From(uint64_t at) {
    if (file_ == nullptr) return at < size_ ? memory_.substr(static_cast<size_t>(at)) : std::string_view();
    const uint64_t windowEnd = windowStart_ + have_;
    if (at < windowStart_ || at > windowEnd ||
        (windowEnd - at <= 2 * kFlatChildBytes && windowEnd < size_ && have_ == window_.size())) {
      Fill(at);
    }
    if (at >= windowStart_ + have_) return {};
    return {window_.data() + (at - windowStart_), static_cast<size_t>(windowStart_ + have_ - at)};
  }

private:
  static constexpr size_t kWindowBytes = size_t{1} << 20;

  void Fill(uint64_t at) {
    if (window_.empty()) window_.resize(kWindowBytes);
    windowStart_ = at;
    have_ = 0;
    const uint64_t want = std::min<uint64_t>(window_.size(), size_ > at ? size_ - at : 0);
    const int64_t got = file_->ReadAt(static_cast<int64_t>(at), window_.data(), static_cast<int64_t>(want));
    if (got > 0) have_ = static_cast<size_t>(got);
  }

  std::string_view memory_;
  const platform::ReadOnlyFile* file_ = nullptr;
  uint64_t size_ = 0;
  std::vector<char> window_;
  uint64_t windowStart_ = 0;
  size_t have_ = 0;
};

// A stretch of a document read on a thread of its own, while the XML reader
// works through the bytes before it: from a '<' on, the children the reader
// would take as views, one after the other with blanks between, up to the
// next stretch's start. The reader takes the stretch over when it gets to
// its start just after a child of its own taken as views, in the state it
// is in after every such child; if it never does (the start lies inside
// something else), the stretch is dropped and the reader reads the bytes.
struct Stretch {
  uint64_t begin = 0;         // offset of a '<'
  uint64_t limit = 0;         // no child is read from here on
  uint64_t end = 0;           // past the last child read; begin when none was
  bool reachesLimit = false;  // only blanks from end to limit
  GpsCollector collector;
  std::thread thread;

  ~Stretch() {
    if (thread.joinable()) thread.join();
  }

  void Read(DocumentBytes bytes) noexcept {
    try {
      uint64_t pos = begin;
      bool more = true;
      while (more && pos < limit) {
        // The children in this window of bytes, as long as each has the
        // look-ahead the reader would give it.
        const std::string_view at = bytes.From(pos);
        if (at.empty()) break;
        const bool toEnd = pos + at.size() >= bytes.Size();
        const size_t last = toEnd ? at.size() : at.size() - std::min(at.size(), kFlatChildBytes + 2);
        size_t i = 0;
        more = false;
        while (pos + i < limit) {
          if (i < at.size() && IsBlankBetweenChildren(at[i])) {
            ++i;
            continue;
          }
          if (i >= at.size() || (i > last && !toEnd)) {
            more = true;  // on in the next window
            break;
          }
          if (at[i] != '<') break;
          const size_t used = collector.ReadChild(at.data() + i, at.size() - i);
          if (used == 0) break;
          i += used;
          end = pos + i;
          collector.ExpectPoints(end - begin, limit - begin);
        }
        pos += i;
      }
      reachesLimit = end > begin && pos == limit;
    } catch (const std::bad_alloc&) {
      end = begin;  // the reader reads these bytes itself
    }
  }
};

// The collector of the reader, taking over the stretches read ahead.
class SplitCollector : public GpsCollector {
public:
  SplitCollector(const DocumentBytes& bytes, int parts) : size_(bytes.Size()) {
    if (parts < 2) return;
    DocumentBytes look = bytes;
    const uint64_t size = bytes.Size();
    uint64_t from = 0;
    for (int k = 1; k < parts; ++k) {
      // A '<' that starts a line and a name: very likely a child of the
      // document element in a file of one child per line.
      uint64_t at = std::max(size / static_cast<uint64_t>(parts) * static_cast<uint64_t>(k), from);
      uint64_t begin = 0;
      for (int tries = 0; begin == 0 && tries < 64; ++tries) {
        const std::string_view window = look.From(at);
        if (window.size() < 3) break;
        size_t i = 0;
        while (begin == 0 && (i = window.find("\n<", i)) != std::string_view::npos && i + 2 < window.size()) {
          const char c = window[i + 2];
          if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) begin = at + i + 1;
          ++i;
        }
        at += window.size() - 2;
      }
      if (begin == 0) break;
      auto stretch = std::make_unique<Stretch>();
      stretch->begin = stretch->end = begin;
      stretch->limit = size;
      if (!stretches_.empty()) stretches_.back()->limit = begin;
      from = begin + 1;
      stretches_.push_back(std::move(stretch));
    }
    for (auto& stretch : stretches_) {
      try {
        Stretch* s = stretch.get();
        s->thread = std::thread([s, bytes] { s->Read(bytes); });
      } catch (const std::system_error&) {
        // No thread: the stretch stays empty and the reader reads it.
      }
    }
  }

  // Reads the children at hand itself, one after the other, up to a
  // stretch read ahead, which it then takes over.
  uint64_t TakenAhead(const char* next, size_t count, uint64_t offset) override {
    size_t read = 0;  // bytes of next read here
    for (;;) {
      size_t at = read;
      while (at < count && IsBlankBetweenChildren(next[at])) ++at;
      // Stretches whose start the reader passed elsewhere than between
      // children are dropped.
      while (taken_ < stretches_.size() && stretches_[taken_]->begin < offset + at) ++taken_;
      if (taken_ < stretches_.size() && stretches_[taken_]->begin == offset + at) {
        const uint64_t taken = TakeStretches(offset + at);
        if (taken > 0) return at + taken;
        continue;  // it read nothing: its bytes are read here
      }
      if (at == count || next[at] != '<') return read;
      const size_t used = ReadChild(next + at, count - at);
      if (used == 0) return read;
      read = at + used;
      ExpectPoints(offset + read, size_);
    }
  }

private:
  // Takes over the stretch that starts at `at`, and those that follow it
  // with only blanks between; returns the bytes they take from `at` on,
  // 0 when the first read nothing.
  uint64_t TakeStretches(uint64_t at) {
    uint64_t offset = at;
    while (taken_ < stretches_.size()) {
      Stretch& s = *stretches_[taken_];
      if (s.thread.joinable()) s.thread.join();
      ++taken_;
      if (s.end == s.begin) break;
      Append(s.collector);
      offset = s.end;
      if (!s.reachesLimit) break;
    }
    return offset - at;
  }

  uint64_t size_ = 0;                                // of the document
  std::vector<std::unique_ptr<Stretch>> stretches_;  // in the order of the bytes
  size_t taken_ = 0;                                 // stretches taken over or passed
};

}  // namespace

double AtofC(std::string_view text) {
  double value = 0.0;
  if (PlainDecimal(text, false, &value)) return value;
  const std::string copy(text);
  const locale_t c = CLocale();
  return c != nullptr ? ::strtod_l(copy.c_str(), nullptr, c) : std::strtod(copy.c_str(), nullptr);
}

int32_t AtoiC(std::string_view text) {
  // The plain form: a sign or none, then digits; what follows them is not read.
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i < text.size() && IsDigit(text[i])) {
    int64_t value = 0;
    size_t end = i;
    while (end < text.size() && IsDigit(text[end]) && end - i < 18) {
      value = value * 10 + (text[end] - '0');
      ++end;
    }
    if (end == text.size() || !IsDigit(text[end])) {
      if (negative) value = -value;
      if (value > INT32_MAX) return INT32_MAX;
      if (value < INT32_MIN) return INT32_MIN;
      return static_cast<int32_t>(value);
    }
  }
  const std::string copy(text);
  const locale_t c = CLocale();
  const long value = c != nullptr ? ::strtol_l(copy.c_str(), nullptr, 10, c) : std::strtol(copy.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t ParseGpsDegrees(std::string_view text) {
  double degrees = 0.0;
  if (PlainDecimal(text, true, &degrees)) return DegreesFromDouble(degrees);
  std::string copy(text);
  CommasToPoints(copy);
  return DegreesFromDouble(AtofC(copy));
}

int32_t ParseGpsUser(std::string_view text) {
  // Nearly always one digit.
  if (text.size() == 1 && IsDigit(text[0])) return text[0] - '0';
  // A comma ends the digits as the point it stands for would.
  return AtoiC(text);
}

uint32_t ParseGpsColour(std::string_view text) { return ColourFromDouble(AtofC(text)); }

namespace {

// Frees the records of a list that is done with, a long one on two threads:
// freeing a million records costs about a tenth of reading them, with the
// other processor idle.
void FreeRecords(GpsRecordList& list) noexcept {
  constexpr size_t kOnTwoThreads = 100000;
  {
    // Handed over before the list's array goes, which gives this thread's
    // counted frees with it.
    const CGpsTextReleaseBatch batch;
    if (list.size() >= kOnTwoThreads) {
      const size_t half = list.size() / 2;
      try {
        std::thread helper([&list, half] {
          const CGpsTextReleaseBatch own;
          for (size_t i = 0; i < half; ++i) list[i].reset();
        });
        for (size_t i = half; i < list.size(); ++i) list[i].reset();
        helper.join();
      } catch (const std::system_error&) {
        // No thread: the records go below, on this one.
      }
    }
    list.clear();
  }
  list = GpsRecordList();
}

// The end of the read: the lists taken when the document is whole.
GpsFileStatus TakeDocument(const CXMLParse& document, GpsCollector& collector, CGpsEngineData& data) {
  // Only a file with a declaration (or anything) before the document element
  // is taken.
  if (document.Root.Children.size() < 2) return GpsFileStatus::Unusable;
  // A document element without its end is a file cut short (a copy or an
  // export that stopped): its points would be a plausible but wrong track.
  if (document.Root.Children[1]->Closed == 0) return GpsFileStatus::Incomplete;
  // Made first: should memory run out here, the lists stay as they were.
  GpsRecordList days = collector.days.DayList(collector.points.size());
  GpsRecordList before = std::move(data.GpsPoints);
  data.GpsPoints = std::move(collector.points);
  data.Locations = std::move(collector.locations);
  data.Drivers = std::move(collector.drivers);
  data.Days = std::move(days);
  ++data.Revision;
  FreeRecords(before);
  return GpsFileStatus::Loaded;
}

}  // namespace

GpsFileStatus ReadGpsBytes(std::string_view bytes, int parts, CGpsEngineData& data) {
  SplitCollector collector(DocumentBytes(bytes), parts);
  CXMLParse document;
  // A document read only in part for lack of memory is not taken.
  if (!document.LoadBytes(bytes, std::string(), &collector)) return GpsFileStatus::Unreadable;
  return TakeDocument(document, collector, data);
}

namespace {

// How many stretches of a document of `bytes` are read at once.
int ReadingParts(uint64_t bytes) {
  // A small document is read at once: a thread would cost more than it saves.
  constexpr uint64_t kSplitBytes = uint64_t{1} << 20;
  constexpr unsigned kMostParts = 4;
  if (bytes < kSplitBytes) return 1;
  // Twice as many stretches as processors: the parts are cut by size, not by
  // work, and a processor that finishes early, or one that other programs
  // slow down, then still has a stretch to read instead of waiting.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores * 2, 1u, kMostParts));
}

}  // namespace

// The XML reader reads the file from its start while other threads read
// stretches further on (see Stretch).
GpsFileStatus ReadGpsFileInParts(const std::string& path, int parts, CGpsEngineData& data) {
  if (path.empty()) return GpsFileStatus::NoFile;
  if (!platform::PathExists(path)) return GpsFileStatus::Missing;
  platform::ReadOnlyFile file;
  if (platform::IsFolder(path) || !file.Open(path)) return GpsFileStatus::Unreadable;
  const int64_t size = file.Size();
  if (size == 0) return GpsFileStatus::Empty;
  // A GPX file is read as the GPS file it converts to, made in memory. A
  // file of ours that merely carries the name ending is read as before.
  std::string converted;
  if (IsGpxPath(path) && ConvertGpxFileToGpsXml(path, std::string(), &converted, nullptr) == 0) {
    return ReadGpsBytes(converted, parts > 0 ? parts : ReadingParts(converted.size()), data);
  }
  // The stretches end at the size the file had when it was opened; the
  // reader goes on to the file's end.
  const uint64_t known = size > 0 ? static_cast<uint64_t>(size) : 0;
  SplitCollector collector(DocumentBytes(file, known), parts > 0 ? parts : ReadingParts(known));
  CXMLParse document;
  // A file read only in part for lack of memory is not taken.
  if (!document.LoadChecked(path, &collector)) return GpsFileStatus::Unreadable;
  return TakeDocument(document, collector, data);
}

GpsFileStatus ReadGpsFile(CVUVErir& engine) {
  GpsFileStatus status = GpsFileStatus::Unreadable;
  try {
    CGpsEngineData& data = GpsDataOf(engine);
    try {
      status = ReadGpsFileInParts(engine.GpsFile, 0, data);
    } catch (const std::bad_alloc&) {
      status = GpsFileStatus::Unreadable;
    }
    data.LastRead = status;
    // A file taken comes with its day list; otherwise the list is rebuilt
    // from the points kept.
    if (status == GpsFileStatus::Loaded) {
      ResetSelections(data);
    } else {
      RebuildDayList(data);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the lists keep what they held; the day list may be
    // short and is rebuilt by the next load.
  }
  return status;
}

int LoadGpsFile(CVUVErir& engine) {
  ReadGpsFile(engine);
  return 0;
}

std::string GpsFileNotice(GpsFileStatus status, const std::string& path) {
  const char* what = nullptr;
  switch (status) {
    case GpsFileStatus::Loaded:
    case GpsFileStatus::NoFile: return {};
    case GpsFileStatus::Missing: what = "GPS-Datei nicht gefunden: "; break;
    case GpsFileStatus::Unreadable: what = "GPS-Datei nicht lesbar: "; break;
    case GpsFileStatus::Empty: what = "GPS-Datei leer: "; break;
    case GpsFileStatus::Unusable: what = "GPS-Datei unbrauchbar: "; break;
    case GpsFileStatus::Incomplete: what = "GPS-Datei unvollst\xC3\xA4ndig: "; break;
  }
  const size_t slash = path.find_last_of('/');
  return what + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string GpsLayerNotice(const CVUVErir& mainEngine) {
  for (const auto& layer : mainEngine.Layers) {
    if (layer->Kind != kLayerGps || !layer->Engine) continue;
    const CGpsEngineData* data = FindGpsData(*layer->Engine);
    if (data == nullptr) continue;
    std::string notice = GpsFileNotice(data->LastRead, layer->Engine->GpsFile);
    if (!notice.empty()) return notice;
  }
  return {};
}

int RebuildDayList(CVUVErir& engine) { return RebuildDayList(GpsDataOf(engine)); }

int RebuildDayList(CGpsEngineData& data) {
  ++data.Revision;  // first: the lists have changed, even should this fail
  DayRuns runs;
  for (size_t i = 0; i < data.GpsPoints.size(); ++i) runs.Add(data.GpsPoints[i]->Name, i);
  data.Days = runs.DayList(data.GpsPoints.size());
  return 0;
}

void RegisterGpsSubsystem() {
  SetGpsFileLoader(&LoadGpsFile);
  SetGpsLayerDrawer(&DrawGpsLayer, &GpsLayerDrawingIsCurrent);
}

int OpenGpsFile(CVUVErir& mainEngine, const std::string& path) {
  mainEngine.GpsFile.clear();
  if (!platform::PathExists(path)) return -1;
  mainEngine.GpsFile = path;
  for (const auto& layer : mainEngine.Layers) {
    if (layer->Kind != kLayerGps || !layer->Engine) continue;
    layer->Engine->GpsFile = path;
    LoadGpsFile(*layer->Engine);
  }
  return 0;
}
