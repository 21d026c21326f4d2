#pragma once
// Colours and nominal widths of the map-object classes.

#include "platform/graphics.h"

#include <cstdint>

struct MapStyle {
  platform::Argb Colour1 = 0xFF101010;
  platform::Argb Colour2 = 0xFF101010;  // stored with the layer, not drawn
  float Width = 1.0f;                   // nominal line width, grown with the scale
  int32_t Extra = 0;
};

// The style of (group, class). Only group 1 and the classes of the object
// layers are defined; any other key gets the defaults.
MapStyle LookUpStyle(int32_t group, int32_t styleClass);
