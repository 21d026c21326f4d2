#pragma once
// The fixed table of the 25 map layers, in drawing order.

#include "platform/graphics.h"

#include <array>
#include <cstdint>

// Where a layer's files come from.
enum class LayerSource { StatesShapes, BorderShapes, Objects, Places, Gps };

struct LayerTableRow {
  int32_t Kind;  // 1 shapes, 2 map objects, 3 places, 4 GPS
  LayerSource Source;
  int32_t FileNumber;      // kind 2: number N of the files "s"N and "si"N
  int32_t StyleClass;      // kind 2: class of the style table
  platform::Argb Colour1;  // kinds 1, 3, 4 (kind 2 takes its colours from the style table)
  platform::Argb Colour2;
  int64_t MaxSpan;              // kind 2: latitude span limit, 10^-7 degree
  int64_t CasingMaxSpan;        // kind 2: casing span limit, 10^-7 degree
  platform::Argb CasingColour;  // kind 2
};

inline constexpr int kLayerCount = 25;

// Spans are 22.5 degrees divided by powers of two, truncated.
inline constexpr int64_t kSpan22_5 = 225000000;  // 22.5°
inline constexpr int64_t kSpanDiv8 = 28125000;   // 22.5° / 8
inline constexpr int64_t kSpanDiv16 = 14062500;  // 22.5° / 16
inline constexpr int64_t kSpanDiv64 = 3515625;   // 22.5° / 64
inline constexpr int64_t kSpanDiv128 = 1757812;  // 22.5° / 128
inline constexpr int64_t kSpanDiv256 = 878906;   // 22.5° / 256
inline constexpr int64_t kSpanDiv512 = 439453;   // 22.5° / 512

const std::array<LayerTableRow, kLayerCount>& LayerTable();
