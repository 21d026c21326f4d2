/*
 * Holds the constant rows that say, for each layer, which files it reads and up to which latitude
 * span its roads and their casings show. Row order is drawing order, so the shapes lie at the
 * bottom, class 1 roads cover the higher-numbered classes, and names and GPS positions come on
 * top. Rows of kind 2 leave both colours 0, because theirs come from the style table.
 */
#include "render/layer_table.h"

// In each road row the casing limit is below the layer's own limit, so casings vanish first on
// zooming out: file 5 is limited to 14062500 (1.40625°) and its casing to 3515625 (about 0.35°),
// so a view 1° high shows it without casing. A link row takes its span limit from the lower of the
// two classes it joins and its casing limit from the higher. The array size is fixed by
// kLayerCount: too many rows fail to compile, but a missing one silently becomes a zeroed row at
// the end.
const std::array<LayerTableRow, kLayerCount>& LayerTable() {
  constexpr platform::Argb kCasing = 0xFF303030;
  // Link roads (classes 33 to 37) read the files 12, 23, 34, 45 and 56.
  static constexpr std::array<LayerTableRow, kLayerCount> kTable = {{
      {1, LayerSource::StatesShapes, 0, 0, 0xFFE1DED8, 0xFFE1DED8, 0, 0, 0},  // states and provinces
      {1, LayerSource::BorderShapes, 0, 0, 0, 0xFFD3C3CC, 0, 0, 0},           // country borders
      {2, LayerSource::Objects, 73, 73, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 72, 72, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 71, 71, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 70, 70, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 69, 69, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 68, 68, 0, 0, kSpanDiv128, kSpanDiv512, kCasing},
      {2, LayerSource::Objects, 67, 67, 0, 0, kSpanDiv128, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 66, 66, 0, 0, kSpanDiv128, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 65, 65, 0, 0, kSpanDiv128, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 7, 7, 0, 0, kSpanDiv64, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 6, 6, 0, 0, kSpanDiv64, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 56, 37, 0, 0, kSpanDiv16, kSpanDiv256, kCasing},
      {2, LayerSource::Objects, 5, 5, 0, 0, kSpanDiv16, kSpanDiv64, kCasing},
      {2, LayerSource::Objects, 45, 36, 0, 0, kSpanDiv8, kSpanDiv64, kCasing},
      {2, LayerSource::Objects, 4, 4, 0, 0, kSpanDiv8, kSpanDiv16, kCasing},
      {2, LayerSource::Objects, 34, 35, 0, 0, kSpan22_5, kSpanDiv16, kCasing},
      {2, LayerSource::Objects, 3, 3, 0, 0, kSpan22_5, kSpanDiv8, kCasing},
      {2, LayerSource::Objects, 23, 34, 0, 0, kSpan22_5, kSpanDiv8, kCasing},
      {2, LayerSource::Objects, 2, 2, 0, 0, kSpan22_5, kSpanDiv8, kCasing},
      {2, LayerSource::Objects, 12, 33, 0, 0, kSpan22_5, kSpanDiv8, kCasing},
      {2, LayerSource::Objects, 1, 1, 0, 0, kSpan22_5, kSpanDiv8, kCasing},
      {3, LayerSource::Places, 0, 0, 0, 0xFF101010, 0, 0, 0},        // oceans and places
      {4, LayerSource::Gps, 0, 0, 0xFF30F030, 0xFFFFFFFF, 0, 0, 0},  // GPS positions
  }};
  return kTable;
}
