/*
 * Maps a group and class to a colour and line width through a fixed switch, starting from the
 * struct's defaults so that an unlisted key still yields a complete style.
 */
#include "render/styles.h"

MapStyle LookUpStyle(int32_t group, int32_t styleClass) {
  MapStyle style;
  if (group != 1) return style;
  // Sets only these two fields, so Colour2 and Extra keep their defaults for every class: class 33
  // gives 0xFFE98F9F at width 5 with Colour2 still 0xFF101010.
  auto set = [&style](platform::Argb colour, float width) {
    style.Colour1 = colour;
    style.Width = width;
  };
  switch (styleClass) {
    case 1: set(0xFFE98F9F, 9.0f); break;  // motorways
    case 2: set(0xFFFBBFAB, 8.0f); break;
    case 3: set(0xFFFCD6A1, 7.0f); break;
    case 4: set(0xFFF5F9BB, 6.0f); break;
    case 5:
    case 6:
    case 7: set(0xFFFDFDFD, 5.0f); break;
    case 33: set(0xFFE98F9F, 5.0f); break;  // link roads share the colours of classes 1-4
    case 34: set(0xFFFBBFAB, 5.0f); break;
    case 35: set(0xFFFCD6A1, 5.0f); break;
    case 36: set(0xFFF5F9BB, 5.0f); break;
    case 37: set(0xFFFDFDFD, 5.0f); break;
    case 65: set(0xFFECEDEC, 4.0f); break;
    case 66: set(0xFFFDFDFD, 4.0f); break;
    case 67: set(0xFFDCDCE8, 4.0f); break;
    case 68: set(0xFFFDFDFD, 4.0f); break;
    case 69:
    case 73: set(0xFF6666FF, 4.0f); break;  // water
    case 70:
    case 72: set(0xFFDCDCDC, 4.0f); break;
    case 71: set(0xFFFFBFC9, 4.0f); break;
    default: break;
  }
  return style;
}
