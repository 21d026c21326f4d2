#pragma once
// What the window shows besides the map layers: the logo and progress bar of
// the loading picture, and the layout and drawing of the tool-tip boxes.

#include "platform/graphics.h"
#include "render/coordinates.h"

#include <cstdint>
#include <string>
#include <vector>

// The logo "MELVOLogo.png" from the program's folder, scaled to 1304 × 673
// px, its bottom 24 px above the progress bar's centre line. Loaded anew on
// every call; a missing or unreadable file draws nothing. Returns 0.
int DrawLogo(platform::Surface& surface, const ::DrawArea& area);
// The same with the picture file named.
int DrawLogoFile(platform::Surface& surface, const ::DrawArea& area, const std::string& path);

// The grey frame over the middle half of the area's width and the blue bar
// of (done + done2) of (total + total2), rounded to whole pixels; no bar
// while nothing is done or the totals make no sense. Returns 0.
int DrawProgressBar(platform::Surface& surface, const ::DrawArea& area, int32_t done, int32_t total, int32_t done2,
                    int32_t total2);

// One tool-tip box: the measured extent of its text and where the text goes.
struct TipBox {
  platform::RectF Box;    // [px]
  platform::PointF Text;  // top left of the text [px]
  std::u16string Lines;   // decoded text
};

// Places one box per text of `texts` (stored bytes, decoded for display),
// anchored at (tipX, tipY), in columns of R boxes (2 below 6 texts, a third
// of them below 15, else 5), 10 px apart, each column 10 px right of the
// widest box of the one before. A column grows down when R boxes of 120 px
// fit above the bottom bound with 120 px to spare, else up. A box that would
// pass the right bound goes left of the anchor (columns then run leftwards),
// one that would pass the bottom bound goes above the anchor row; in a
// column growing up the boxes after it move up with it. A box is the
// measured extent of its text (bold 10 pt), without margin. The bounds are
// in the surface's pixels. False when no font can be made.
bool LayOutTipBoxes(platform::Surface& surface, int32_t right, int32_t bottom, int32_t tipX, int32_t tipY,
                    const std::vector<std::string>& texts, std::vector<TipBox>& boxes);

// Lays the boxes out and draws them: 0xFFFFFF88 boxes, black text. False
// when no font can be made (nothing is drawn then).
bool DrawTipBoxes(platform::Surface& surface, int32_t right, int32_t bottom, int32_t tipX, int32_t tipY,
                  const std::vector<std::string>& texts);
