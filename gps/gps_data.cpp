/*
 * Keeps GPS data in an engine's GpsData slot and looks up the first layer with points, whose data
 * the other GPS code then reads.
 */
#include "gps/gps_data.h"

#include "render/layer.h"

// A slot that is empty or holds another extension type gets a new object, and what it held before
// is destroyed.
CGpsEngineData& GpsDataOf(CVUVErir& engine) {
  if (auto* data = dynamic_cast<CGpsEngineData*>(engine.GpsData.get())) return *data;
  engine.GpsData = std::make_unique<CGpsEngineData>();
  return static_cast<CGpsEngineData&>(*engine.GpsData);
}

CGpsEngineData* FindGpsData(const CVUVErir& engine) { return dynamic_cast<CGpsEngineData*>(engine.GpsData.get()); }

COSMThread* FindGpsLayer(const CVUVErir& mainEngine) {
  for (const auto& layer : mainEngine.Layers) {
    if (!layer->Engine) continue;
    const CGpsEngineData* data = FindGpsData(*layer->Engine);
    // Data without points does not count, so the search goes on to later layers.
    if (data != nullptr && !data->GpsPoints.empty()) return layer.get();
  }
  return nullptr;
}

CGpsEngineData* FindGpsLayerData(const CVUVErir& mainEngine) {
  COSMThread* layer = FindGpsLayer(mainEngine);
  return layer != nullptr ? FindGpsData(*layer->Engine) : nullptr;
}

void ResetSelections(CGpsEngineData& data) {
  data.SelectedDay = 0;
  data.SelectedDriver = 0;
  data.SelectedPoint = -1;
  data.SelectedLocation = -1;
  data.SelectedUserPoint = -1;
  data.HoverLegend = -1;
  data.PinnedLegend = -1;
  data.HoverSegment = -1;
}
