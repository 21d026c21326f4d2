#pragma once
// Postcodes of Musterland for the sample's postcode and place list.

#include <vector>

#include "mapdata/postcode_list.h"
#include "tools/mapset/sample/region.h"
#include "tools/mapset/sample/settlements.h"

namespace mapset {

// Five-digit postcodes for the places of Musterland (Ranovien has none):
// the first digit is the state, the rest rises from north to south; capitals
// and cities have one code per 30,000 inhabitants (at most 20, spread over
// the town), towns and villages one, and hamlets and farms share the code of
// the nearest place that has one. Same land and places, same list.
std::vector<PostcodeEntry> SamplePostcodes(const Land& land, const std::vector<Settlement>& places);

}  // namespace mapset
