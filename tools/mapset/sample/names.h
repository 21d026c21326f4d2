#pragma once
// Invented names in the style of the region: German place and street names
// for Musterland, names of Slavic sound for its eastern neighbour Ranovien.
// All UTF-8; the writers choose the stored byte form.

#include <set>
#include <string>

#include "tools/mapset/sample/random.h"

namespace mapset {

enum class Country { Musterland = 0, Ranovien = 1 };

std::string GermanPlaceName(Random& random);
// The official name of a place in Ranovien (with diacritics such as č, ř, ě).
std::string SlavicPlaceName(Random& random);
// An older spelling of a German place name ("Lindenthal" for "Lindental").
std::string OldSpelling(const std::string& name);
// "Grünfelder" from "Grünfeld": the adjective of a place, as in street names.
std::string PlaceAdjective(const std::string& place);

std::string StateName(Random& random, Country country);
std::string RiverName(Random& random, bool large);
std::string LakeName(Random& random);

// What kind of street a name is drawn for.
enum class StreetStyle {
  Town,      // town streets: trees, trades, people, "Am ..." forms
  OldTown,   // lanes of an old town centre
  Village,   // village streets
  Industry,  // streets of an industrial estate
  Path,      // foot paths and tracks that have a name
};

// A street name not yet in use (which it is added to). After many misses
// a number is added to tell names apart, as towns do with "2. Querweg".
std::string StreetName(Random& random, StreetStyle style, std::set<std::string>& used);

// The five drivers of the sample fleet; index 4 is the driver whose name the
// tachograph did not record (empty).
inline constexpr int kDriverCount = 5;
std::string DriverName(int index);

}  // namespace mapset
