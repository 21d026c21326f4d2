#pragma once
// One map layer: its input files and load buffers, its colours and widths,
// its bitmaps and its private engine, so that a drawing's threads can each
// draw a layer without touching what another thread writes.

#include "mapdata/layer_data.h"
#include "platform/graphics.h"
#include "render/coordinates.h"
#include "render/layer_marks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CVUVErir;

class COSMThread : public MapLayerData {
public:
  COSMThread();
  virtual ~COSMThread();
  COSMThread(const COSMThread&) = delete;
  COSMThread& operator=(const COSMThread&) = delete;

  ::DrawArea DrawArea;           // drawing area of the current drawing [px]
  int64_t MaxSpan = 1800000000;  // kind 2: drawn while the view's latitude span is below, 10^-7 degree
  std::atomic<int32_t> Busy{0};  // 1 while the layer is being drawn
  int32_t StyleGroup = 0;
  int32_t StyleClass = 0;
  std::string OceansFile;  // kind 3
  std::string CitiesFile;  // kind 3
  platform::Argb Colour1 = 0;
  platform::Argb Colour2 = 0;
  float LineWidth = 1.0f;  // [px] for the current drawing

  std::unique_ptr<CVUVErir> Engine;  // view copy and the data loaded for this layer

  // Surfaces are declared after their bitmaps so they are destroyed first.
  std::unique_ptr<platform::Bitmap> LayerImage;
  std::unique_ptr<platform::Surface> LayerGraphics;
  // Counts the clearings of LayerImage by the pipeline, so a drawing kept
  // for reuse knows when its pixels were wiped.
  uint32_t LayerImageClears = 0;
  // How the drawing's thread clears the bitmaps before it draws (kClear*);
  // kClearNone when the pipeline did it or nothing is to be cleared.
  uint8_t ClearBeforeDrawing = 0;
  // How long the last drawing of the layer took [ms], written by the thread
  // that drew it before the layer is handed back; the next drawing starts
  // the longest layers first.
  uint32_t LastDrawMs = 0;
  std::unique_ptr<platform::Bitmap> CasingImage;      // kind 2 only
  std::unique_ptr<platform::Surface> CasingGraphics;  // kind 2 only
  int64_t CasingMaxSpan = 0;        // kind 2: casings while the latitude span is at most this, 10^-7 degree
  platform::Argb CasingColour = 0;  // kind 2
  // kind 2: false leaves out the casings that the layer's own fill hides in
  // every pixel; set for each drawing by the pipeline.
  bool StrokeEveryCasing = true;
  int32_t MergeState = 0;                     // 0 not drawn, 1 drawn and not merged, -1 casing merged
  LayerFinishSignal* FinishSignal = nullptr;  // the waiting pipeline's, set before the thread starts
};

// Start block of a loader or side-file thread.
class COSMThreadInit {
public:
  virtual ~COSMThreadInit() = default;

  void* Owner = nullptr;            // the main window for the loader (opaque here); null for side-file threads
  CVUVErir* Engine = nullptr;       // the engine to load into
  int32_t SideFileType = 0;         // part number 0 to 9 of a side-file thread
  std::atomic<int32_t> Running{0};  // 1 while the thread works; cleared with release order as its last write
};
