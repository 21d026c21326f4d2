#pragma once
// The sample map set of the invented region Musterland: everything the
// viewer can show, at a size set by the scale, the same bytes for the same
// seed and scale.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapset/sample/region.h"
#include "tools/mapset/writer/object_layer_writer.h"

namespace mapset {

struct SampleOptions {
  std::string Folder;  // the map folder; made when missing
  uint64_t Seed = 1;
  double Scale = 1;  // 0.01 to 1000; the amount of data grows about in proportion
  // 0.01 to 1000: the densest land, relative to scale 1; a larger scale
  // makes more land of that density. 1 makes every scale a wider copy of
  // the scale-1 land's character.
  double MaxDensity = kDefaultMaxDensity;
  std::string GpsFile;  // empty: Folder + "/" + kSampleGpsName
  SplitPolicy Split;    // when a layer's index is split into longitude bands
};

inline constexpr const char* kSampleGpsName = "musterland-fahrten.xml";
inline constexpr double kMinScale = 0.01;
inline constexpr double kMaxScale = 1000;

struct SampleSummary {
  std::vector<LayerSummary> Layers;  // in the order of the layer file numbers
  size_t Places[8] = {};             // oceans, c0 to c4, cs, cs1
  size_t Symbols[3] = {};            // ss1 to ss3
  size_t Postcodes = 0;              // lines of the postcode list
  size_t States = 0;
  size_t BorderPieces = 0;
  size_t Settlements = 0;
  size_t Roads = 0;  // roads of the network between places
  size_t GpsPositions = 0;
  size_t GpsLocations = 0;
  GeoBox Bounds;
  int64_t Bytes = 0;  // [bytes] of every file written
  std::string GpsFile;
};

// Writes the whole set; throws WriteError (or std::invalid_argument for a
// scale out of range) when it cannot.
SampleSummary WriteSample(const SampleOptions& options);

// The first object id of the sample: above 2^32, so that a reader that
// keeps ids in 32 bits shows itself at once.
inline constexpr int64_t kSampleFirstId = 4300000001;

}  // namespace mapset
