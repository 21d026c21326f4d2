#pragma once
// Details of a GPS point or track segment under the pointer: the hit test,
// the texts of the tool-tip boxes and the hover state that the window shows
// as boxes and a blinking marker. The window only forwards pointer moves and
// carries out the GpsTipAction it gets back.

#include "gps/gps_data.h"
#include "platform/graphics.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>
#include <vector>

// The GPS points under a pointer given in map-area pixels over mapRect, on
// the main engine's drawing area and view. Every point of the selected days
// that passes the legend filter and lies less than 10 px from the pointer on
// both axes is hit; each hit appends its PointTipText to `texts`. The result
// and the positions are those of the last hit: `position` is the point,
// `previous` the point before it in GpsPoints (the point itself for the
// first), both in map-area pixels. -1 when nothing is hit.
int32_t GpsPointHitTest(const CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer,
                        std::vector<std::string>& texts, PixelPoint& position, PixelPoint& previous);

// Seven lines joined by CR LF: "Punkt N ( next - N - prev )", the time stamp,
// the driver, "Lon: %f", "Lat: %f", "Km-Stand: <km> km" and
// "Km-Differenz: <d> km ( N-1 - N )". N is the point's label number; a
// neighbour's number is shown only when it lies in the selected days and has
// the same driver. "Error getting GPS-Timespan" when the day selection has
// no range; empty for an index that is no point.
std::string PointTipText(const CGpsEngineData& data, int32_t index);

// Three lines joined by CR LF for the segment from point s to s + 1:
// "next - N", the driver and "Km-Differenz: <d> km ". Same failures as above.
std::string SegmentTipText(const CGpsEngineData& data, int32_t segment);

// What the window must do after a step of the hover logic.
struct GpsTipAction {
  bool StartBlink = false;  // (re)start the blink timer, 1000 ms
  bool StopBlink = false;   // stop the blink timer
  bool Invalidate = false;  // repaint when the window gets round to it
  bool RepaintNow = false;  // repaint at once; the map picture itself has not changed
};

// The tool-tip boxes and the blinking marker: which point is under the
// pointer, where the boxes and the marker go and what the boxes say.
class CGpsTipState {
public:
  static constexpr int32_t kBlinkPeriodMs = 1000;

  int32_t TipIndex = -1;              // GPS point with a box, -1 none
  uint8_t TipVisible = 0;             // 1 while a box is shown
  int32_t TipX = 0, TipY = 0;         // anchor of the boxes, client [px] (map-area y for a segment box)
  int32_t MarkerX = 0, MarkerY = 0;   // centre of the marker, client [px]
  uint8_t MarkerBlink = 0;            // 1 while the marker is drawn
  std::vector<std::string> TipLines;  // one box per text; CR LF separates lines in a box

  // The point hover, for a pointer in map-area pixels below a toolbar of
  // toolbarHeight px. While the pointer stays on the same point nothing is
  // recomputed.
  GpsTipAction HoverPoints(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer, int32_t toolbarHeight);
  // The segment hover, when no point is under the pointer: a box at the
  // pointer and the segment drawn wider; no marker, no timer.
  GpsTipAction HoverSegments(CVUVErir& mainEngine, const ClientRect& mapRect, PixelPoint pointer);

  // One tick of the blink timer: the marker shows or hides.
  GpsTipAction FlipBlink();
  // Takes the boxes and the marker away, for when what they describe has
  // gone (points switched off, other data or selection).
  GpsTipAction Hide();

  // The marker, when MarkerBlink is 1: circles of 16, 14, 11 and 9 px,
  // dark, orange, dark, yellow, centred on (MarkerX, MarkerY).
  void DrawBlinkMarker(platform::Surface& surface) const;
};
