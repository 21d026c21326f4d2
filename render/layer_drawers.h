#pragma once
// The drawing entry points of the layer kinds that a worker thread (or, for
// GPS positions, the window's thread) runs on a layer's own engine.

class CVUVErir;
class COSMThread;

// Boundaries from the shapefiles (kind 1). Returns 0.
int DrawShapeLayer(CVUVErir& engine, COSMThread& layer);

// Oceans, places and street symbols (kind 3). Returns 0.
int DrawPlacesLayer(CVUVErir& engine, COSMThread& layer);

// GPS positions (kind 4). The GPS subsystem lives above the engine and
// registers its drawing once at start-up, before the first repaint.
using GpsLayerDrawer = int (*)(CVUVErir& engine, COSMThread& layer);
// True when the layer's bitmap still holds the drawing of exactly the
// engine's current inputs, so a repaint may compose it again as it is.
using GpsLayerCurrent = bool (*)(const CVUVErir& engine, const COSMThread& layer);
void SetGpsLayerDrawer(GpsLayerDrawer drawer, GpsLayerCurrent current = nullptr);
int RunGpsLayerDrawer(CVUVErir& engine, COSMThread& layer);
bool GpsLayerIsCurrent(const CVUVErir& engine, const COSMThread& layer);
bool HasGpsLayerDrawer();
