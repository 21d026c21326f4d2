#pragma once
// The oceans-and-places layer: ocean and continent names, place names by
// size class and road-number shields, each left out where it would overlap
// one drawn before it.

#include <cstdint>
#include <vector>

#include "mapdata/side_files.h"
#include "platform/graphics.h"
#include "render/coordinates.h"
#include "render/point_grid.h"

class CVUVErir;
class COSMThread;
class CPlacedRects;

// Latitude spans (10^-7 degree) up to which each list is drawn; the ocean
// names from kOceanMinSpan up.
inline constexpr int64_t kOceanMinSpan = 900000000;
inline constexpr int64_t kLargePlacesMaxSpan = 900000000;  // CityPlaces0 and 1
inline constexpr int64_t kPlaces2MaxSpan = 140625000;
inline constexpr int64_t kPlaces3MaxSpan = 14062500;
inline constexpr int64_t kPlaces4MaxSpan = 8780000;
inline constexpr int64_t kSymbols1MaxSpan = 56250000;
inline constexpr int64_t kSymbols2MaxSpan = 28125000;
inline constexpr int64_t kSymbols3MaxSpan = 14062500;
inline constexpr int64_t kLargerNamesMaxSpan = 14062500;  // place names 2 px larger up to here

// Draws the layer from the lists of the layer's engine into its surface.
// Returns 0.
int DrawOceansAndCities(CVUVErir& engine, COSMThread& layer);

// Draws one street-symbol list (listNumber 1 to 3): the records at the
// positions `near` (ascending), or every record when it is null. Returns 0.
int DrawStreetSymbols(platform::Surface& surface, int listNumber, const SymbolList& symbols, const ::DrawArea& area,
                      const COSMRect64& view, CPlacedRects& placed, const std::vector<uint32_t>* near = nullptr);

// Grids of the place and street-symbol lists the layer draws, kept in the
// layer's engine and made by the first drawing that meets a list.
struct PlaceListGrids {
  PointGrid Places[5];   // CityPlaces0 to 4
  PointGrid Symbols[3];  // StreetSymbols1 to 3
  // Walks every list whole, as the reference the grids must match.
  bool WalkWholeLists = false;
};
