#pragma once
// Copies the map-object files of the layers into memory as far as free memory
// allows, and reads the map bounds that the first view is fitted to.
//
// Layers whose files stay on disk are read from there by the index readers;
// nothing here ever fails as a whole: a layer is loaded, partly loaded or left
// on disk, and missing, short or damaged files only leave their part empty.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/layer_data.h"

// Free memory kept back from loading. [bytes]
inline constexpr int64_t kLoadReserve = 134217728;
// Larger files are never loaded. [bytes]
inline constexpr int64_t kLargestLoadedFile = 1879048192;
// Largest single read request. [bytes]
inline constexpr int64_t kReadChunk = 1073741824;
// Entries of a parts list beyond this many are ignored; only the first 26
// parts can be named, so the rest only guard against a damaged list.
inline constexpr int64_t kMaxListedParts = 65536;

// Loads the layers' files in three passes, each from the last layer of the
// list to the first: data and index of object layers (kind 2) while both fit,
// then shapefiles (kind 1), then the indexes alone of the object layers still
// without one. The budget is the free physical memory from the memory report
// (which this writes to the standard output) less kLoadReserve.
// progressTotal2 becomes progressTotal + 10; progressDone2 starts at 0 and
// counts the layers loaded. Both are written with relaxed order for the
// progress display, which only reads them. Null entries and layers of other
// kinds are skipped. Runs while no other thread touches the layers. Returns 0;
// -1 when memory ran out part-way, with a line to the debug output (what
// was loaded stays).
int LoadMapObjects(const std::vector<MapLayerData*>& layers, int32_t progressTotal, std::atomic<int32_t>& progressDone2,
                   std::atomic<int32_t>& progressTotal2);

// A world rectangle as plain numbers, degrees × 10^7, members in the order of
// the engine's rectangles.
struct PlainRect64 {
  int64_t MinLat = 0;
  int64_t MinLon = 0;
  int64_t MaxLon = 0;
  int64_t MaxLat = 0;

  bool operator==(const PlainRect64&) const = default;
};

// Reads the bounds file of the map set anchored on markerPath (its base name
// + "bounds"): four little-endian int32 in the file order south, west, north,
// east, stored sign-extended as MinLat, MinLon, MaxLat, MaxLon. A read that
// gets 1 to 3 bytes still counts, the missing high bytes being 0. True, with
// bounds set, when all four reads got at least one byte; false with bounds
// untouched when the marker path is empty, the file cannot be opened or a
// read got nothing.
bool ReadBoundsFile(const std::string& markerPath, PlainRect64& bounds);

// The view for the given bounds: widened by a fifth of each span on every side
// (truncated toward zero) and held within ±900,000,000 latitude and
// ±1,800,000,000 longitude. The caller stores it as its view and redraws.
PlainRect64 FitViewToBounds(const PlainRect64& bounds);
