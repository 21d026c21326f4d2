/*
 * Turns a fixed table of label positions into place records for the writer of the place lists. The
 * table holds degrees and UTF-8 names; one function walks it from top to bottom and converts
 * position and text row by row, so a new label needs nothing but a new row. No state is kept
 * between calls.
 */
#include "tools/mapset/import/oceans.h"

#include <cmath>

#include "tools/mapset/writer/name_encoding.h"

namespace mapset {

namespace {

struct Label {
  const char* Name;
  double Lat, Lon;  // degrees, roughly the middle of the open water or land
  const char* Word;
};

// Oceans appear twice where one label would be lost at the edge of a view
// centred on either side of the date line.
constexpr Label kLabels[] = {
    {"Nordatlantik", 35.0, -40.0, "ocean"},
    {"Südatlantik", -25.0, -15.0, "ocean"},
    {"Nordpazifik", 30.0, -150.0, "ocean"},
    {"Nordpazifik", 30.0, 165.0, "ocean"},
    {"Südpazifik", -30.0, -120.0, "ocean"},
    {"Indischer Ozean", -20.0, 80.0, "ocean"},
    {"Arktischer Ozean", 83.0, 0.0, "ocean"},
    {"Südlicher Ozean", -62.0, 60.0, "ocean"},
    {"Nordsee", 56.0, 3.0, "ocean"},
    {"Ostsee", 57.5, 19.5, "ocean"},
    {"Mittelmeer", 35.0, 18.0, "ocean"},
    {"Schwarzes Meer", 43.3, 34.0, "ocean"},
    {"Kaspisches Meer", 42.0, 50.5, "ocean"},
    {"Europäisches Nordmeer", 69.0, 2.0, "ocean"},
    {"Barentssee", 74.0, 40.0, "ocean"},
    {"Rotes Meer", 20.0, 38.5, "ocean"},
    {"Arabisches Meer", 15.0, 64.0, "ocean"},
    {"Golf von Bengalen", 15.0, 88.0, "ocean"},
    {"Südchinesisches Meer", 13.0, 114.0, "ocean"},
    {"Ostchinesisches Meer", 29.0, 126.0, "ocean"},
    {"Japanisches Meer", 40.0, 135.0, "ocean"},
    {"Ochotskisches Meer", 53.0, 150.0, "ocean"},
    {"Beringmeer", 58.0, -178.0, "ocean"},
    {"Tasmansee", -40.0, 160.0, "ocean"},
    {"Karibisches Meer", 15.0, -75.0, "ocean"},
    {"Golf von Mexiko", 25.0, -90.0, "ocean"},
    {"Hudson Bay", 60.0, -85.0, "ocean"},
    {"Europa", 52.0, 25.0, "continent"},
    {"Asien", 50.0, 90.0, "continent"},
    {"Afrika", 5.0, 20.0, "continent"},
    {"Nordamerika", 45.0, -100.0, "continent"},
    {"Südamerika", -15.0, -60.0, "continent"},
    {"Australien", -25.0, 134.0, "continent"},
    {"Antarktika", -80.0, 20.0, "continent"},
};

}  // namespace

// Ids count from 1 in table order, so a row inserted in the middle shifts the ids of all rows
// after it. A name listed twice gets two ids.
std::vector<PlaceRecord> OceanAndContinentLabels() {
  std::vector<PlaceRecord> labels;
  int64_t id = 1;
  for (const Label& l : kLabels) {
    PlaceRecord r;
    r.Id = id++;
    // Degrees become whole units of 10^-7: 57.5 gives 575000000, and -178.0 gives -1780000000,
    // which still fits 32 bits. Rounding matters because a product such as 43.3 * 1e7 may land
    // just below the whole number, and a plain cast would cut it off.
    r.At = GeoPoint{static_cast<int32_t>(std::lround(l.Lat * 1e7)), static_cast<int32_t>(std::lround(l.Lon * 1e7))};
    r.DefaultName = EncodeMapText(l.Name, TextForm::Utf8);
    r.ClassWord = l.Word;
    labels.push_back(std::move(r));
  }
  return labels;
}

}  // namespace mapset
