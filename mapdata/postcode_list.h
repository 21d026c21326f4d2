#pragma once
// The postcode and place list of a map set (MapBase + "plz"): one place per
// line, used to find a location by its postcode or its place name.
//
//   postcode TAB place name TAB latitude TAB longitude LF
//
// The postcode may be empty (a place the source knew no postcode for); the
// name is raw UTF-8 (no entities); latitude and longitude are whole world
// units (degrees × 10^7) as decimal integers. A CR before the LF is allowed,
// and so is a last line without LF. Empty lines and lines beginning with '#'
// are skipped; any other line that breaks a rule below is a bad line and is
// skipped and counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PostcodeEntry {
  std::string Postcode;  // ASCII letters, digits, ' ' and '-'; may be empty
  std::string Place;     // UTF-8 bytes, never empty
  int32_t Lat = 0;       // degrees × 10^7
  int32_t Lon = 0;       // degrees × 10^7
};

struct PostcodeList {
  std::vector<PostcodeEntry> Entries;  // in file order
  int64_t BadLines = 0;
};

inline constexpr size_t kMaxPostcodeBytes = 16;
inline constexpr size_t kMaxPostcodePlaceBytes = 1023;
// Larger files are not read: the list is a few megabytes even for a continent. [bytes]
inline constexpr int64_t kMaxPostcodeFileBytes = int64_t{256} << 20;

// One line without its line end; false (out unchanged) for a bad line.
bool ParsePostcodeLine(std::string_view line, PostcodeEntry& out);

// Appends the entries of a whole text and counts its bad lines.
void ParsePostcodeText(std::string_view text, PostcodeList& out);

// One line with its LF, as ParsePostcodeLine reads it back. TAB, CR, LF and
// other control bytes inside the texts become spaces.
std::string FormatPostcodeLine(const PostcodeEntry& entry);

// Empties the list and reads the file into it. -1 when the file is missing,
// unreadable or larger than kMaxPostcodeFileBytes (the list stays empty),
// else 0.
int ReadPostcodeList(const std::string& path, PostcodeList& out);
