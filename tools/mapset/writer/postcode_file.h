#pragma once
// Writes the postcode and place list of a map set (MapBase + "plz", format
// in mapdata/postcode_list.h).

#include <string>
#include <vector>

#include "mapdata/postcode_list.h"

namespace mapset {

// Sorts the entries by postcode, place name and position, drops exact
// repeats and entries the viewer's reader would refuse (no name, a postcode
// of other bytes or over 16 bytes), and writes the file. Returns the number
// of lines written. Throws WriteError when the file cannot be written.
size_t WritePostcodeFile(const std::string& path, std::vector<PostcodeEntry> entries);

}  // namespace mapset
