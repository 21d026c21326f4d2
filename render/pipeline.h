#pragma once
// Colours of the composed map.

#include "platform/graphics.h"

inline constexpr platform::Argb kMarginColour = 0xFF6A6AF6;      // beside or below the drawing area
inline constexpr platform::Argb kLoadingColour = 0xFFBCF66A;     // drawing area while the map set loads
inline constexpr platform::Argb kBackgroundColour = 0xFFAAD3DF;  // the map background, also water
inline constexpr platform::Argb kLayerKey = 0xFF000000;          // transparent key of every layer

// The worker thread's entry: draws the layer through the entry point of its
// kind, then marks it idle. Returns 0.
class COSMThread;
int LayerThreadMain(COSMThread* layer);
