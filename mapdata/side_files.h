#pragma once
// The place and street-symbol lists of a map set: ocean and continent labels,
// places by size class, the search lists and the road-number symbols. Each
// file is TAB-separated 8-bit text, one record per line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/record_list.h"

// One place, ocean or continent label.
class COSMCityValues {
public:
  virtual ~COSMCityValues() = default;

  int32_t PlaceClass = 5;   // 1 city, 2 town, 3 village, 4 hamlet, 5 other, 10 ocean, 20 continent
  double Value = 0.0;       // field 4 (inhabitants in the sample and the import)
  int32_t Lat = 0;          // degrees × 10^7
  int32_t Lon = 0;          // degrees × 10^7
  std::string Name;         // first non-empty of fields 6, 7, 8, else field 5 (stored bytes)
  std::string DefaultName;  // field 5 (stored bytes)
};

// One road-number symbol.
class COSMStreetSymbols {
public:
  virtual ~COSMStreetSymbols() = default;

  int64_t SymbolId = 0;
  int32_t SymbolClass = 0;
  std::string Text;  // the number shown, e.g. "A 7"
  int32_t Lat = 0;   // degrees × 10^7
  int32_t Lon = 0;   // degrees × 10^7
};

using CityList = CRecordList<COSMCityValues>;
using SymbolList = CRecordList<COSMStreetSymbols>;

// Longest field text kept; the rest of a longer field is skipped. [bytes]
inline constexpr std::size_t kMaxSideFieldBytes = 1023;

// Files of 4 GiB and more are not read. [bytes]
inline constexpr int64_t kMaxSideFileBytes = int64_t{1} << 32;

// The record lists of the oceans-and-places layer, and the scratch lists
// that a reader fills before its records move to their list.
class COSMSideLists {
public:
  COSMSideLists() = default;
  ~COSMSideLists();
  COSMSideLists(const COSMSideLists&) = delete;
  COSMSideLists& operator=(const COSMSideLists&) = delete;

  CityList OceanPlaces;
  CityList CityPlaces0;
  CityList CityPlaces1;
  CityList CityPlaces2;
  CityList CityPlaces3;
  CityList CityPlaces4;
  CityList CsPlaces;
  CityList Cs1Places;
  std::vector<int32_t> CsLetterIndex;  // per initial letter, the first position in CsPlaces
  SymbolList StreetSymbols1;
  SymbolList StreetSymbols2;
  SymbolList StreetSymbols3;

  CityList PlaceScratch;     // filled by ReadPlaceFile
  SymbolList SymbolScratch;  // filled by ReadStreetSymbolFile

  // Deletes every record of the thirteen lists, in the order the release of
  // an engine asks for. Returns 0.
  int ClearSideLists();
};

// Deletes every record of one list and empties it. Returns 0.
int ClearCityList(CityList& list);
int ClearSymbolList(SymbolList& list);

// Place class of a class word, by its beginning.
int32_t PlaceClassOfWord(const char* word);

// A place coordinate field: a decimal number, reduced by 4,294,967,295 above
// 2,147,483,647, truncated toward zero (and held within int32).
int32_t PlaceCoordinateOfField(const char* field);

// Parses the text of a place or street-symbol file (size bytes, read up to
// the first zero byte) and appends one record per line that ends in a line
// feed. The text needs no terminator.
void ParsePlaceText(const char* text, std::size_t size, CityList& out);
void ParseStreetSymbolText(const char* text, std::size_t size, SymbolList& out);

// Empties the reader's scratch list, reads the file into it and writes the
// timing line. A missing or unreadable file leaves the list empty. Returns
// the number of records read.
int ReadPlaceFile(COSMSideLists& reader, const std::string& path);
int ReadStreetSymbolFile(COSMSideLists& reader, const std::string& path);

// The letter index of a sorted search list: entry i is the position of the
// first name beginning with the letter 'A' + i, for as long as the initial
// letters follow without a gap; names beginning with a code from 91 to 127
// fill the entries up to 26 or 27.
std::vector<int32_t> BuildLetterIndex(const CityList& places);

// One debug line per entry of the letter index.
void WriteLetterIndexLines(const std::vector<int32_t>& index);
