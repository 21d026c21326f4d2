#pragma once
// Label positions of the world's oceans, larger seas and continents with their
// German names. The viewer shows them only in views of a quarter of the globe
// or more, so every map set carries all of them.

#include <vector>

#include "tools/mapset/writer/side_files.h"

namespace mapset {

std::vector<PlaceRecord> OceanAndContinentLabels();

}  // namespace mapset
