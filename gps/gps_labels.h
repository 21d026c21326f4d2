#pragma once
// Placement of the point numbers of the GPS layer. Point i of the range
// [first, end) carries the number end - i. A label is centred 17 px below
// its point and reserves a box of ±(4·c + 16) × ±16 px (c digits) around its
// centre; a label is drawn only where its box overlaps no reserved box. The
// first and the last point of the range take precedence over the others.
//
// The reserved boxes sit in a hash grid of cells larger than any box, so a
// test looks at no more than four cells of boxes that cannot overlap each
// other much: linear time in the number of points, with the result of a
// plain search through every reserved box.

#include "render/coordinates.h"

#include <cstdint>
#include <span>
#include <vector>

// A reserved box [px]; Right and Bottom exclusive. 64-bit so that boxes of
// far-off points cannot overflow.
struct GpsLabelBox {
  int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Boxes overlap when they share interior area; touching edges do not count.
inline bool BoxesOverlap(const GpsLabelBox& a, const GpsLabelBox& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// One label to draw, in drawing order.
struct GpsLabel {
  int32_t Index = 0;   // point index
  int32_t Number = 0;  // end - Index
  PixelPointF Centre;  // label centre [px]
};

// A float pixel position truncated towards zero; values the 32-bit range
// cannot hold (and NaN) become INT32_MIN, as the processor's conversion gives.
int32_t TruncatePixel(float value);

// The decimal digits of a number (a leading minus counts).
int32_t DigitCount(int64_t number);

// The box of a label with `chars` characters centred at `centre`.
GpsLabelBox LabelBox(PixelPointF centre, int32_t chars);

// The labels of the points first .. end - 1. positions[k] and passes[k] are
// the screen position of point first + k and whether it passes the legend
// filter; both spans hold end - first entries. Empty for an empty range.
std::vector<GpsLabel> PlaceGpsLabels(std::span<const PixelPointF> positions, std::span<const uint8_t> passes,
                                     int32_t first, int32_t end);
