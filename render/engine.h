#pragma once
// The map engine: view state, flags and the GPS file path. Layers, bitmaps and
// the drawing pipeline hang off this class as they arrive.

#include "render/coordinates.h"

#include <atomic>
#include <cstdint>
#include <string>

class CVUVErir {
public:
  CVUVErir() = default;
  virtual ~CVUVErir() = default;
  CVUVErir(const CVUVErir&) = delete;
  CVUVErir& operator=(const CVUVErir&) = delete;

  // Converts x times 75 world units of latitude into pixels at the current scale.
  float ZoomWidth(float x) const { return ::ZoomWidth(AreaHeight, ViewRect, x); }

  // 1 until the loader has finished; the pipeline refuses to draw meanwhile.
  // Cleared with release order after the loader's last write, read with acquire.
  std::atomic<uint8_t> Loading{1};
  uint8_t Dirty = 1;  // 1: redraw all map layers at the next repaint

  float AreaWidth = 320.0f;   // drawing area [px]
  float AreaHeight = 200.0f;  // drawing area [px]
  COSMRect64 ViewRect;        // visible world rectangle, 10^-7 degree
  COSMRect64 BoundsRect;      // bounds of the loaded map set, 10^-7 degree

  std::string GpsFile;  // path of the GPS hand-off file (raw bytes)
  int32_t ShowPoints = 0;
  int32_t ShowLines = 1;
  int32_t ShowNumbers = 1;

  int32_t ToolbarRect[4] = {0, 0, 0, 0};  // left, top, right, bottom [px]
  uint8_t ShowOriginalNames = 0;
};
