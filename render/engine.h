#pragma once
// The map engine: view state, the layer list and the bitmaps the layers are
// drawn into. The main window holds one; every layer owns a private one with
// a copy of the view for its drawing thread.

#include "mapdata/side_files.h"
#include "platform/graphics.h"
#include "render/coordinates.h"
#include "render/layer_marks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class COSMThread;
struct PlaceListGrids;

// Data that a subsystem above the engine keeps in it, such as the GPS lists
// of a GPS layer's engine; the engine only owns and releases it.
class CEngineExtension {
public:
  virtual ~CEngineExtension() = default;
};

// The place and street-symbol lists (COSMSideLists) are filled only in the
// engine of the oceans-and-places layer, and in the temporary readers.
class CVUVErir : public COSMSideLists {
public:
  CVUVErir();
  virtual ~CVUVErir();
  CVUVErir(const CVUVErir&) = delete;
  CVUVErir& operator=(const CVUVErir&) = delete;

  // Builds the 25 layers of the layer table. Runs once, in the loader thread.
  int SetUpLayers();

  // Creates one layer and appends it to Layers.
  int AddLayer(int32_t kind, const ::DrawArea& area, const std::string& firstFile, const std::string& secondFile,
               int32_t group, int32_t styleClass, platform::Argb colour1, platform::Argb colour2, int64_t maxSpan,
               int64_t casingMaxSpan, platform::Argb casingColour);

  // Destroys every layer and the work bitmap.
  int ClearLayers();

  // Copies the map files into memory as far as memory allows, then reads the
  // map bounds and fits the view to them.
  int LoadMapObjects();

  // Draws the map into the map rectangle (0, 0, W, H) of a surface: the
  // cached picture while Dirty is 0, else a fresh drawing of all layers; then
  // the GPS layer on top. Runs in the window's thread. Returns 0.
  int ComposeMap(platform::Surface& surface, const platform::RectI& mapRect);

  // Draws all map layers on a few worker threads and composes them onto the
  // target. Returns -1 while loading, else 0.
  int RunPipeline(platform::Surface& target, const ::DrawArea& area);

  // Prepares layer index for a drawing and hands it to the drawing's threads,
  // which StartLayerThreads then makes.
  int StartLayer(int32_t index, int32_t kind, const ::DrawArea& area, float scale, int32_t group, int32_t styleClass);
  // Makes the threads that draw the started layers; without any thread to be
  // had, draws them on this one.
  void StartLayerThreads();
  // Draws started layers until none is left; run by each of the threads.
  void DrawStartedLayers();

  // Converts x times 75 world units of latitude into pixels at the current scale.
  float ZoomWidth(float x) const { return ::ZoomWidth(AreaHeight, ViewRect, x); }

  // 1 until the loader has finished; the pipeline refuses to draw meanwhile.
  // Cleared with release order after the loader's last write, read with acquire.
  //
  // While Loading is 1 the loader thread owns, and only it reads or writes:
  // Layers (every layer with its private engine, bitmaps and buffers),
  // WorkImage and WorkGraphics, ViewRect, BoundsRect, BoundsKnown, GpsFile,
  // GpsData and the side-file lists. ToolbarRect is read by the loader then
  // and must not change. Its steps on the window's controls run in the
  // window's thread while the loader waits, which hands the engine over for
  // that time. The window's thread meanwhile touches only the progress
  // counters (read), Dirty, AreaWidth, AreaHeight and CachedImage (the
  // loading picture) and its own members; a GPS hand-off is held by the
  // window and applied once Loading is 0.
  std::atomic<uint8_t> Loading{1};
  uint8_t Dirty = 1;  // 1: redraw all map layers at the next repaint

  float AreaWidth = 320.0f;   // drawing area [px]
  float AreaHeight = 200.0f;  // drawing area [px]
  COSMRect64 ViewRect;        // visible world rectangle, 10^-7 degree
  COSMRect64 BoundsRect;      // bounds of the loaded map set, 10^-7 degree
  uint8_t BoundsKnown = 0;    // 1 once BoundsRect was read from the map set

  std::unique_ptr<platform::Bitmap> CachedImage;  // last composed map, reused while Dirty is 0
  uint64_t MapDrawings = 0;                       // pictures of the map drawn afresh rather than taken from CachedImage
  // Casing bitmap shared by the map-object layers; the surface goes before its bitmap.
  std::unique_ptr<platform::Bitmap> WorkImage;
  std::unique_ptr<platform::Surface> WorkGraphics;
  // Wakes the pipeline when a layer thread is done.
  std::unique_ptr<LayerFinishSignal> FinishSignal = std::make_unique<LayerFinishSignal>();
  // Clears and composes every bitmap on every drawing, as a reference for
  // the drawing that skips blank ones (the pixels must not differ).
  bool ClearEveryBitmap = false;
  // Strokes every casing, also those their own fill hides, as a reference
  // for the drawing that leaves them out (the pixels must not differ).
  bool StrokeEveryCasing = false;
  // Builds the outline of every place name to test its room, as a reference
  // for the drawing that first tries the glyphs' own boxes (the pixels must
  // not differ).
  bool MeasureEveryName = false;

  // Loading progress for the progress bar; the window reads them while the
  // loader writes, and a stale value only moves the bar a little.
  std::atomic<int32_t> ProgressDone{0};
  std::atomic<int32_t> ProgressTotal{100};
  std::atomic<int32_t> ProgressDone2{0};
  std::atomic<int32_t> ProgressTotal2{100};

  std::vector<std::unique_ptr<COSMThread>> Layers;  // drawing order
  // Layers set up for the drawing under way, in the order the threads take them.
  std::vector<COSMThread*> StartedLayers;
  std::atomic<size_t> NextStartedLayer{0};  // next of StartedLayers for a thread to take
  // Threads of the drawing under way: made once every layer is set up, joined
  // once every layer is idle, so each drawing's work is ordered against the
  // next by the making and the joining alone.
  std::vector<std::thread> Workers;

  std::string GpsFile;                        // path of the GPS hand-off file (raw bytes)
  std::unique_ptr<CEngineExtension> GpsData;  // GPS points, locations, drivers, days and selections
  int32_t ShowPoints = 0;
  int32_t ShowLines = 1;
  int32_t ShowNumbers = 1;

  // Grids of the place and symbol lists above, made by the places drawing.
  std::unique_ptr<PlaceListGrids> ListGrids;

  int32_t ToolbarRect[4] = {0, 0, 0, 0};  // left, top, right, bottom [px]
  uint8_t ShowOriginalNames = 0;
};
