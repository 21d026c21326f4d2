/*
 * Passes a layer to the drawing code of its kind: shapes and places by direct call, GPS through
 * function pointers registered at run time.
 */
#include "render/layer_drawers.h"

#include "render/places_layer.h"
#include "render/shape_layer.h"

#include <atomic>

namespace {
std::atomic<GpsLayerDrawer> gGpsLayerDrawer{nullptr};
std::atomic<GpsLayerCurrent> gGpsLayerCurrent{nullptr};
}  // namespace

int DrawShapeLayer(CVUVErir& engine, COSMThread& layer) { return DrawBoundaryShapes(engine, layer); }

int DrawPlacesLayer(CVUVErir& engine, COSMThread& layer) { return DrawOceansAndCities(engine, layer); }

void SetGpsLayerDrawer(GpsLayerDrawer drawer, GpsLayerCurrent current) {
  // Stored before the drawer, so a thread that sees the new drawer also sees its matching check.
  gGpsLayerCurrent.store(current, std::memory_order_release);
  gGpsLayerDrawer.store(drawer, std::memory_order_release);
}

int RunGpsLayerDrawer(CVUVErir& engine, COSMThread& layer) {
  // Loaded once, so the pointer tested is the one called; with none registered nothing is drawn.
  if (GpsLayerDrawer drawer = gGpsLayerDrawer.load(std::memory_order_acquire)) drawer(engine, layer);
  return 0;
}

bool GpsLayerIsCurrent(const CVUVErir& engine, const COSMThread& layer) {
  GpsLayerCurrent current = gGpsLayerCurrent.load(std::memory_order_acquire);
  // Without a registered check the answer is false, so the bitmap never counts as current.
  return current != nullptr && current(engine, layer);
}

bool HasGpsLayerDrawer() { return gGpsLayerDrawer.load(std::memory_order_acquire) != nullptr; }
