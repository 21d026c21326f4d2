/*
 * Produces the whole sample set in one pass: it plans the land, places the settlements, joins them
 * by roads, then writes the object layers, the side lists and the GPS file. The land, places and
 * network are built first and held in memory, and the writing steps draw on them. One seed is
 * handed through the random steps, and the summary is gathered along the way from what the steps
 * return.
 */
#include "tools/mapset/sample/sample.h"

#include <filesystem>
#include <stdexcept>

#include "tools/mapset/sample/features.h"
#include "tools/mapset/sample/gps_tours.h"
#include "tools/mapset/sample/postcodes.h"
#include "tools/mapset/sample/side_lists.h"
#include "tools/mapset/sample/streets.h"
#include "tools/mapset/writer/postcode_file.h"
#include "tools/mapset/writer/side_files.h"

namespace mapset {

namespace {

// Adds up the regular files directly in the folder, including those that were there before;
// subfolders are not entered. A folder that cannot be opened gives 0.
int64_t FolderBytes(const std::string& folder) {
  int64_t total = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) total += static_cast<int64_t>(entry.file_size(ec));
  return total;
}

}  // namespace

SampleSummary WriteSample(const SampleOptions& options) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. Both
  // checks come before anything is written.
  if (!(options.Scale >= kMinScale && options.Scale <= kMaxScale))
    throw std::invalid_argument("scale must lie between 0.01 and 1000");
  if (!(options.MaxDensity >= kMinScale && options.MaxDensity <= kMaxScale))
    throw std::invalid_argument("the densest land must lie between 0.01 and 1000");
  const uint64_t seed = options.Seed;
  const RegionPlan plan = PlanRegion(options.Scale, options.MaxDensity);
  const Land land(plan, seed);
  // Not const, as BuildNetwork takes the places by mutable reference; the steps that read them
  // therefore follow it.
  std::vector<Settlement> places = PlaceSettlements(land, seed);
  const Network network = BuildNetwork(land, places, seed);

  MapSetWriter writer(options.Folder, kSampleFirstId, options.Split);
  Emitter emitter(writer, land.Plane());
  std::vector<PlaceStreets> streets;
  SymbolLists symbols;
  // Goes before EmitPlaceStreets, which needs the street names taken and the through streets
  // collected here, one entry per place in the same order.
  EmitRoads(network, places, emitter, streets, symbols);
  EmitLinkRoads(network, places, emitter, seed);
  for (size_t i = 0; i < places.size(); ++i) EmitPlaceStreets(places[i], streets[i], emitter);
  streets.clear();
  EmitWaterways(land, places, emitter, seed);
  EmitRailways(land, places, emitter, seed);
  EmitCountryside(land, network, places, emitter, seed);

  SampleSummary summary;
  summary.Layers = writer.FinishLayers();
  const PlaceCounts counts = WritePlaceLists(land, places, emitter, seed);
  std::copy(std::begin(counts.Lists), std::end(counts.Lists), summary.Places);
  // Counted before WriteSymbolLists, which receives the lists by mutable reference.
  for (int k = 0; k < 3; ++k) summary.Symbols[k] = symbols[k].size();
  WriteSymbolLists(emitter, symbols);
  summary.Postcodes = WritePostcodeFile(writer.Files().PostcodeFile(), SamplePostcodes(land, places));
  WriteLandShapes(land, writer.Files());

  // The bounds hold the land and everything drawn on it (river mouths reach out to sea).
  GeoBox bounds = writer.ObjectExtent();
  for (const Vec2& p : land.Coast()) bounds.Add(land.Plane().ToGeo(p));
  WriteBoundsFile(writer.Files().BoundsFile(), bounds);
  WriteInfoFile(writer.Files().InfoFile(), "Musterland", "2025-02-14");

  const GpsTours tours = BuildGpsTours(network, places, land.Plane(), seed);
  summary.GpsFile = options.GpsFile.empty() ? options.Folder + "/" + kSampleGpsName : options.GpsFile;
  WriteGpsFile(summary.GpsFile, tours.Positions, tours.Locations);

  summary.States = land.States().size();
  summary.BorderPieces = land.Borders().size();
  summary.Settlements = places.size();
  summary.Roads = network.Roads.size();
  summary.GpsPositions = tours.Positions.size();
  summary.GpsLocations = tours.Locations.size();
  summary.Bounds = bounds;
  // Measured last, so that the files written above count. A GPS file sent to another folder does
  // not.
  summary.Bytes = FolderBytes(options.Folder);
  return summary;
}

}  // namespace mapset
