#pragma once
// Builds a map set from an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2,
// .osm.gz): roads, railways and waterways become the object layers, place
// nodes the place lists, road numbers the shield lists; borders come from
// shapefiles or, without them, from the extract.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapset/writer/object_layer_writer.h"

namespace mapset {

struct ImportOptions {
  std::string Input;
  std::string Folder;      // the map set's folder
  std::string Name;        // info name; default: the input's file name without extensions
  std::string Date;        // info date; default: the extract's timestamp, else today
  std::string StatesShp;   // polygons of states or countries; default: one polygon over the data
  std::string BordersShp;  // country boundary lines; default: the extract's admin_level=2 ways
  bool Progress = false;   // progress lines on standard error
  SplitPolicy Split;
};

struct ImportSummary {
  std::string Folder;
  std::string Name, Date;
  std::string LocationIndex;  // the node-location store that was used
  int64_t Nodes = 0, Ways = 0, Relations = 0;
  std::vector<LayerSummary> Layers;
  int64_t Objects = 0;              // all layers
  int64_t WaysOfNoClass = 0;        // ways the class table does not take (buildings, land use, ...)
  int64_t WaysCut = 0;              // ways with some nodes missing: their present runs were kept
  int64_t WaysWithoutNodes = 0;     // ways of a class none of whose nodes are in the extract
  int64_t RunsTooShort = 0;         // runs of a single located node, not written
  int64_t NodesOutsideWorld = 0;    // elements with a coordinate beyond the world, read without it
  std::array<int64_t, 8> Places{};  // oceans, c0 to c4, cs, cs1
  int64_t Postcodes = 0;            // lines of the postcode list
  int64_t PlacesWithoutName = 0;
  int64_t PlacesOtherKinds = 0;
  std::array<int64_t, 3> Shields{};
  int64_t ShieldTextsAdapted = 0, ShieldTextsLeftOut = 0;
  int64_t StateShapes = 0, BorderShapes = 0;  // records written
  int64_t ShapesSkipped = 0;                  // damaged records of the given shapefiles
  std::string StatesSource, BordersSource;    // what the borders were made from
  std::vector<std::string> Warnings;
  std::array<int32_t, 4> Bounds{};  // south, west, north, east, degrees × 10^7
  int64_t Bytes = 0;
  double Seconds = 0;
};

// Runs the whole import; 0 on success, -1 with error set. Nothing is left
// in the target folder on failure (an earlier set there stays as it was).
int RunImport(const ImportOptions& options, ImportSummary& summary, std::string& error);

// The same for an extract in memory, in the reader's format name ("osm",
// "pbf", "osm.bz2", ...); options.Input only names it in messages.
int RunImportFromBytes(std::string_view bytes, const std::string& format, const ImportOptions& options,
                       ImportSummary& summary, std::string& error);

void PrintImportSummary(std::FILE* out, const ImportSummary& summary);

// The input's file name without folder and without the extensions of the
// extract formats ("bayern-latest.osm.pbf" -> "bayern-latest").
std::string ExtractName(const std::string& input);

}  // namespace mapset
