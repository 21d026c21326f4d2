#pragma once
// Colours of the composed map.

#include "platform/graphics.h"

inline constexpr platform::Argb kMarginColour = 0xFF6A6AF6;      // beside or below the drawing area
inline constexpr platform::Argb kLoadingColour = 0xFFBCF66A;     // drawing area while the map set loads
inline constexpr platform::Argb kBackgroundColour = 0xFFAAD3DF;  // the map background, also water
inline constexpr platform::Argb kLayerKey = 0xFF000000;          // transparent key of every layer

// The worker thread's entry: clears the layer's bitmaps when the pipeline
// left that to it, draws the layer through the entry point of its kind, then
// marks it idle. Returns 0.
class COSMThread;
int LayerThreadMain(COSMThread* layer);

// How a layer's bitmaps are cleared before its drawing (COSMThread::ClearBeforeDrawing).
inline constexpr uint8_t kClearNone = 0;
inline constexpr uint8_t kClearTouched = 1;  // what the last drawing touched
inline constexpr uint8_t kClearWhole = 2;    // the whole area: the reference drawing
// Clears the layer's bitmaps to the key over its drawing area as
// ClearBeforeDrawing says (the touched part unless kClearWhole), counting
// the picture's clearings.
void ClearLayerBitmaps(COSMThread& layer);
