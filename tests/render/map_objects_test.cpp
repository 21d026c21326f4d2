#include "render/map_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/layer_data.h"
#include "platform/graphics.h"
#include "render/coordinates.h"
#include "render/engine.h"
#include "render/layer.h"
#include "tests/support/files.h"
#include "tests/support/map_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Argb;
using platform::Bitmap;
using platform::PointF;
using platform::Surface;

constexpr Argb kKey = 0xFF000000;     // transparent key the layers start with
constexpr Argb kFill = 0xFFE98F9F;    // Colour1 of the test layer
constexpr Argb kCasing = 0xFF303030;  // CasingColour of the test layer
constexpr int kWidth = 200;           // [px] drawing area
constexpr int kHeight = 100;          // [px]

// On the whole-earth view and a 200 x 100 area one pixel is 18,000,000 world
// units both ways. Coordinates are put in the middle of their pixel so that
// the projection's truncations land exactly on it.
constexpr int64_t kUnitsPerPixel = 18000000;
int32_t LonAt(float x) { return static_cast<int32_t>(std::llround((x + 0.5) * kUnitsPerPixel) - 1800000000); }
int32_t LatAt(float y) { return static_cast<int32_t>(std::llround((kHeight - y + 0.5) * kUnitsPerPixel) - 900000000); }

// A map set of one object layer, given in pixels of the whole-earth view.
class MapWriter : public TestLayerWriter {
public:
  // An object through the given pixels; its box is the box of its points.
  void AddObject(int64_t id, const std::vector<PointF>& pixels, const std::string& name = {}) {
    TestObject o{id, {}, name};
    for (const PointF& p : pixels) o.Points.push_back({LatAt(p.Y), LonAt(p.X)});
    Add(o);
  }

  // objectsFile ends in ".s5" and indexFile in ".si5"; the names files are
  // the same paths with ".wn5" and ".wni5".
  void Write(const std::string& base) const {
    TestLayerWriter::Write(base + ".s5", base + ".si5", base + ".wn5", base + ".wni5");
  }
};

// A kind-2 layer built the way the pipeline leaves it before its thread
// runs: bitmaps filled with the key, the whole-earth view in its engine.
struct Scene {
  TempFolder folder;
  COSMThread layer;

  explicit Scene(bool withCasing = true) {
    layer.Kind = kLayerObjects;
    layer.ObjectsFile = folder / "map.s5";
    layer.IndexFile = folder / "map.si5";
    layer.Colour1 = kFill;
    layer.CasingColour = kCasing;
    layer.LineWidth = 3.0f;
    layer.CasingMaxSpan = 1800000000;
    layer.DrawArea = DrawArea{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    layer.LayerImage = std::make_unique<Bitmap>(kWidth, kHeight);
    layer.LayerGraphics = std::make_unique<Surface>(*layer.LayerImage);
    layer.LayerGraphics->FillRectangleI(kKey, 0, 0, kWidth, kHeight);
    if (withCasing) {
      layer.CasingImage = std::make_unique<Bitmap>(kWidth, kHeight);
      layer.CasingGraphics = std::make_unique<Surface>(*layer.CasingImage);
      layer.CasingGraphics->FillRectangleI(kKey, 0, 0, kWidth, kHeight);
    }
    layer.Engine->ViewRect = DefaultWorldRect();
    layer.Engine->AreaWidth = static_cast<float>(kWidth);
    layer.Engine->AreaHeight = static_cast<float>(kHeight);
  }

  std::string Base() const { return folder / "map"; }

  // Draws and returns the debug output of the drawing.
  std::string Draw() {
    testing::internal::CaptureStderr();
    DrawMapObjects(*layer.Engine, layer);
    return testing::internal::GetCapturedStderr();
  }
};

// Whether a pixel within r of (x, y) has the colour; the line rasteriser's
// pixel-centre convention may move a line by half a pixel.
bool Near(const Bitmap& bitmap, int x, int y, int r, Argb colour) {
  for (int j = y - r; j <= y + r; ++j)
    for (int i = x - r; i <= x + r; ++i)
      if (bitmap.Pixel(i, j) == colour) return true;
  return false;
}

bool AllPixels(const Bitmap& bitmap, int x0, int y0, int x1, int y1, Argb colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (bitmap.Pixel(x, y) != colour) return false;
  return true;
}

bool AllKey(const Bitmap& bitmap) { return AllPixels(bitmap, 0, 0, bitmap.Width() - 1, bitmap.Height() - 1, kKey); }

// Pixels in the box that are neither key nor line colour: only text puts
// them there, as the lines are drawn without anti-aliasing.
int TextPixels(const Bitmap& bitmap, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const Argb p = bitmap.Pixel(x, y);
      if (p != kKey && p != kFill) ++count;
    }
  return count;
}

int CountColour(const Bitmap& bitmap, Argb colour) {
  int count = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) count += bitmap.Pixel(x, y) == colour;
  return count;
}

// ---- Objects ----

TEST(DrawMapObjects, TallNarrowObjectIsDrawnWithAllItsPoints) {
  // 4 x 40 pixels: the box is narrow but tall, so its shape shows.
  Scene scene;
  MapWriter map;
  map.AddObject(1, {{50, 30}, {54, 50}, {50, 70}});
  map.Write(scene.Base());
  scene.Draw();

  const Bitmap& fill = *scene.layer.LayerImage;
  EXPECT_TRUE(Near(fill, 52, 40, 1, kFill));
  EXPECT_TRUE(Near(fill, 54, 50, 1, kFill));
  EXPECT_TRUE(Near(fill, 52, 60, 1, kFill));
  // The straight line from the first to the last point is not drawn.
  EXPECT_TRUE(AllPixels(fill, 49, 48, 51, 52, kKey));
  // Nothing but the pen colour: no anti-aliasing on the lines.
  EXPECT_EQ(CountColour(fill, kKey) + CountColour(fill, kFill), kWidth * kHeight);
  EXPECT_TRUE(Near(*scene.layer.CasingImage, 52, 40, 1, kCasing));
}

TEST(DrawMapObjects, ObjectsUpToFivePixelsBecomeOneSegment) {
  // An L through (x, y), (x, y + s), (x + s, y + s). Drawn whole, its
  // vertical leg passes (x, y + s - 1); as one segment from first to last
  // point, the diagonal keeps at least 1.4 pixels away from it.
  struct Row {
    int size;       // [px] of the box
    bool polyline;  // all points drawn
  };
  for (const Row row : {Row{3, false}, Row{5, false}, Row{6, true}}) {
    SCOPED_TRACE(row.size);
    Scene scene;
    scene.layer.LineWidth = 20.0f;  // wide enough for labels; small objects get none
    const float x = 100, y = 20, s = static_cast<float>(row.size);
    MapWriter map;
    map.AddObject(7, {{x, y}, {x, y + s}, {x + s, y + s}}, "Kleiner Weg");
    map.Write(scene.Base());
    const std::string debug = scene.Draw();

    const Bitmap& fill = *scene.layer.LayerImage;
    EXPECT_EQ(fill.Pixel(100, 20 + row.size - 1) == kFill, row.polyline);
    if (row.polyline) {
      EXPECT_TRUE(Near(fill, 100 + row.size / 2, 20 + row.size, 1, kFill));  // bottom leg
    } else {
      EXPECT_TRUE(Near(fill, 100 + row.size / 2, 20 + row.size / 2, 1, kFill));  // diagonal
    }
    EXPECT_EQ(CountColour(fill, kKey) + CountColour(fill, kFill), kWidth * kHeight);  // no label
    EXPECT_NE(debug.find("drawed elements = 1 from 1\r\n"), std::string::npos) << debug;
  }
}

TEST(DrawMapObjects, SmallObjectTakesTheLineWidthOnlyFromASplitIndex) {
  // A 4 x 2 object: its first-to-last segment is horizontal at y = 50.
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "index parts" : "whole index");
    Scene scene;
    scene.layer.LineWidth = 9.0f;
    MapWriter map;
    map.AddObject(3, {{100, 50}, {101, 48}, {104, 50}});
    map.Write(scene.Base());
    if (split) {
      // The only part is the index itself; the unsplit index file is gone,
      // which a split index does not need.
      auto part = std::make_unique<COSMThreadObj>();
      part->PartPath = scene.Base() + ".si5pa";
      WriteFileBytes(part->PartPath, map.IndexBytes());
      part->PartSize = static_cast<int64_t>(map.IndexBytes().size());
      scene.layer.IndexParts.push_back(std::move(part));
      std::remove((scene.Base() + ".si5").c_str());
    }
    scene.Draw();

    const Bitmap& fill = *scene.layer.LayerImage;
    EXPECT_TRUE(Near(fill, 102, 50, 1, kFill));
    // 3 pixels off the segment: inside a 9-pixel pen, outside a 2-pixel one.
    EXPECT_EQ(fill.Pixel(102, 53) == kFill, split);
    EXPECT_EQ(fill.Pixel(102, 47) == kFill, split);
    // The casing is always 2 pixels.
    EXPECT_TRUE(Near(*scene.layer.CasingImage, 102, 50, 1, kCasing));
    EXPECT_NE(scene.layer.CasingImage->Pixel(102, 53), kCasing);
  }
}

TEST(DrawMapObjects, CasingsOnlyWhileTheSpanIsWithinTheCasingLimit) {
  struct Row {
    const char* what;
    int64_t casingMaxSpan;  // the view spans 1,800,000,000
    bool withCasing;
    bool expectCasing;
  };
  const Row rows[] = {
      {"span equals the limit", 1800000000, true, true},
      {"span one unit above the limit", 1799999999, true, false},
      {"layer without casing bitmap", 1800000000, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scene scene(row.withCasing);
    scene.layer.CasingMaxSpan = row.casingMaxSpan;
    MapWriter map;
    map.AddObject(1, {{20, 50}, {80, 50}});    // large object
    map.AddObject(2, {{120, 50}, {123, 52}});  // small object
    map.Write(scene.Base());
    scene.Draw();

    // The fills are drawn in every case.
    EXPECT_TRUE(Near(*scene.layer.LayerImage, 50, 50, 1, kFill));
    EXPECT_TRUE(Near(*scene.layer.LayerImage, 121, 51, 1, kFill));
    if (row.withCasing) {
      const Bitmap& casing = *scene.layer.CasingImage;
      EXPECT_EQ(Near(casing, 50, 50, 1, kCasing), row.expectCasing);
      EXPECT_EQ(Near(casing, 121, 51, 1, kCasing), row.expectCasing);
      if (!row.expectCasing) {
        EXPECT_TRUE(AllKey(casing));
      }
    }
  }
}

TEST(DrawMapObjects, CasingsHiddenByTheFillAreLeftOutOnlyWhenAsked) {
  // Left out only where the fill covers the casing pixel for pixel and can
  // never show the key: an opaque colour not near black, the same pen.
  struct Row {
    const char* what;
    Argb fill;
    bool split;
    float lineWidth;
    bool largeCasing, smallCasing;  // stroked?
  };
  const Row rows[] = {
      {"opaque light fill", kFill, false, 9.0f, false, false},
      {"translucent fill", 0x80E98F9F, false, 9.0f, true, true},
      {"near-black fill", 0xFF0C0C0C, false, 9.0f, true, true},
      {"split index, small fill wider than its casing", kFill, true, 9.0f, false, true},
      {"split index, small fill as wide as its casing", kFill, true, 2.0f, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scene scene;
    scene.layer.StrokeEveryCasing = false;
    scene.layer.Colour1 = row.fill;
    scene.layer.LineWidth = row.lineWidth;
    MapWriter map;
    map.AddObject(1, {{20, 50}, {80, 50}});    // large object
    map.AddObject(2, {{120, 50}, {123, 52}});  // small object
    map.Write(scene.Base());
    if (row.split) {
      auto part = std::make_unique<COSMThreadObj>();
      part->PartPath = scene.Base() + ".si5pa";
      WriteFileBytes(part->PartPath, map.IndexBytes());
      part->PartSize = static_cast<int64_t>(map.IndexBytes().size());
      scene.layer.IndexParts.push_back(std::move(part));
    }
    scene.Draw();

    const Bitmap& casing = *scene.layer.CasingImage;
    EXPECT_EQ(Near(casing, 50, 50, 1, kCasing), row.largeCasing);
    EXPECT_EQ(Near(casing, 121, 51, 1, kCasing), row.smallCasing);
    EXPECT_FALSE(AllKey(*scene.layer.LayerImage));
  }
}

TEST(DrawMapObjects, MissingFilesLeaveTheBitmapsUntouched) {
  struct Row {
    const char* what;
    const char* removed;
  };
  for (const Row& row : {Row{"no data file", ".s5"}, Row{"no index file and no parts", ".si5"}}) {
    SCOPED_TRACE(row.what);
    Scene scene;
    MapWriter map;
    map.AddObject(1, {{20, 50}, {80, 50}});
    map.Write(scene.Base());
    std::remove((scene.Base() + row.removed).c_str());
    const std::string debug = scene.Draw();

    EXPECT_TRUE(AllKey(*scene.layer.LayerImage));
    EXPECT_TRUE(AllKey(*scene.layer.CasingImage));
    EXPECT_EQ(debug.find("drawed elements"), std::string::npos) << debug;
  }
}

TEST(DrawMapObjects, RecordPastTheDataEndIsSkippedAndTheOthersDraw) {
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "data in memory" : "data on disk");
    Scene scene;
    MapWriter map;
    map.AddObject(1, {{20, 30}, {80, 30}});
    map.AddObject(3, {{20, 90}, {80, 90}});
    // Its box is in view, but its points would lie beyond the data's end.
    map.AddRecord({2, 2, LatAt(60), LonAt(20), LatAt(60), LonAt(80), map.DataSize() - 8});
    map.Write(scene.Base());
    if (inMemory) {
      scene.layer.DataSize = map.DataSize();
      scene.layer.DataBuffer = std::make_unique<uint8_t[]>(map.Data().size() + 1);
      std::copy(map.Data().begin(), map.Data().end(), scene.layer.DataBuffer.get());
    }
    const std::string debug = scene.Draw();

    const Bitmap& fill = *scene.layer.LayerImage;
    EXPECT_TRUE(Near(fill, 50, 30, 1, kFill));
    EXPECT_TRUE(Near(fill, 50, 90, 1, kFill));
    EXPECT_TRUE(AllPixels(fill, 0, 40, kWidth - 1, 80, kKey));
    EXPECT_NE(debug.find("drawed elements = 2 from 3\r\n"), std::string::npos) << debug;
  }
}

TEST(DrawMapObjects, DebugLineCountsDrawnAndExaminedRecords) {
  Scene scene;
  MapWriter map;
  map.AddObject(1, {{20, 30}, {80, 30}});
  map.AddObject(2, {{20, 60}, {22, 61}});
  // Wholly north of the area.
  map.AddRecord({3, 2, 1000000000, 0, 1100000000, 10, 0});
  // In view, but with more points than one read buffer holds.
  map.AddRecord({4, 65535, LatAt(50), LonAt(10), LatAt(40), LonAt(190), 0});
  map.Write(scene.Base());
  const std::string debug = scene.Draw();

  const std::string head = "drawed elements = 2 from 4\r\nwhole time = ";
  const std::string tail = " ms for index file ( " + scene.layer.ObjectsFile + " )\r\n";
  const size_t at = debug.find(head);
  ASSERT_NE(at, std::string::npos) << debug;
  const size_t end = debug.find(tail, at);
  ASSERT_NE(end, std::string::npos) << debug;
  const std::string ms = debug.substr(at + head.size(), end - at - head.size());
  EXPECT_FALSE(ms.empty());
  EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << ms;
}

// ---- Labels through the layer drawing ----

TEST(DrawMapObjects, LabelsOnlyAboveFivePixelsLineWidth) {
  // The longest segment runs from (20, 70) to (190, 70); the label sits on
  // its middle, (105, 70).
  for (const float lineWidth : {5.0f, 5.01f}) {
    SCOPED_TRACE(lineWidth);
    Scene scene;
    scene.layer.LineWidth = lineWidth;
    MapWriter map;
    map.AddObject(5, {{10, 60}, {20, 70}, {190, 70}},
                  "Hauptstra\xDF"
                  "e");
    map.AddObject(6, {{10, 20}, {190, 20}});  // no name: no label even when wide
    map.Write(scene.Base());
    scene.Draw();

    const Bitmap& fill = *scene.layer.LayerImage;
    const bool labelled = lineWidth > 5.0f;
    EXPECT_EQ(TextPixels(fill, 60, 58, 150, 82) > 10, labelled);
    // Nowhere else: not on the short segment, not on the nameless object.
    EXPECT_EQ(TextPixels(fill, 0, 0, 40, kHeight - 1), 0);
    EXPECT_EQ(TextPixels(fill, 0, 0, kWidth - 1, 45), 0);
    // Labels go only into the fill bitmap.
    const Bitmap& casing = *scene.layer.CasingImage;
    EXPECT_EQ(CountColour(casing, kKey) + CountColour(casing, kCasing), kWidth * kHeight);
  }
}

TEST(DrawMapObjects, LabelSitsOnTheFirstOfEquallyLongSegments) {
  Scene scene;
  scene.layer.LineWidth = 5.01f;
  MapWriter map;
  map.AddObject(5, {{10, 50}, {70, 50}, {130, 50}, {190, 30}}, "Ab");  // 60, 60, then 63.2 px: last is longest
  map.AddObject(6, {{10, 80}, {70, 80}, {130, 80}}, "Ab");             // 60 and 60: the first wins
  map.Write(scene.Base());
  scene.Draw();

  const Bitmap& fill = *scene.layer.LayerImage;
  EXPECT_GT(TextPixels(fill, 140, 25, 180, 55), 0);
  EXPECT_EQ(TextPixels(fill, 0, 40, 135, 60), 0);
  EXPECT_GT(TextPixels(fill, 20, 70, 60, 90), 0);
  EXPECT_EQ(TextPixels(fill, 80, 70, kWidth - 1, 90), 0);
}

TEST(DrawMapObjects, LabelsAreDrawnAfterAllObjects) {
  // The second object lies on the label of the first; its line must not
  // cover the text.
  Scene scene;
  scene.layer.LineWidth = 5.01f;
  MapWriter map;
  map.AddObject(1, {{20, 50}, {180, 50}}, "HHHHHHHH");
  map.AddObject(2, {{20, 50}, {180, 50}});
  map.Write(scene.Base());
  scene.Draw();
  EXPECT_GT(TextPixels(*scene.layer.LayerImage, 20, 48, 180, 52), 0);
}

// ---- DrawStreetLabel on its own ----

COSMStreetName Label(std::vector<PointF> points, int32_t segment, float width, std::string name) {
  COSMStreetName label;
  label.Count = static_cast<int32_t>(points.size());
  label.Points = std::move(points);
  label.Segment = segment;
  label.Width = width;
  label.Name = std::move(name);
  return label;
}

struct Box {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  int count = 0;
};

// The box of all pixels that are not the key.
Box InkBox(const Bitmap& bitmap) {
  Box b;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) != kKey) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
        ++b.count;
      }
  return b;
}

struct Canvas {
  Bitmap bitmap;
  Surface surface;
  Canvas(int w, int h) : bitmap(w, h), surface(bitmap) { surface.FillRectangleI(kKey, 0, 0, w, h); }
};

TEST(DrawStreetLabel, TextIsCentredOnTheSegmentMiddle) {
  Canvas canvas(300, 100);
  ASSERT_EQ(DrawStreetLabel(canvas.surface, Label({{0, 0}, {40, 50}, {260, 50}}, 1, 12.0f, "Ringstrasse")), 0);
  const Box box = InkBox(canvas.bitmap);
  ASSERT_GT(box.count, 20);
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, 150.0, 3.0);
  EXPECT_NEAR((box.y0 + box.y1) / 2.0, 50.0, 3.0);
  EXPECT_GT(box.x1 - box.x0, box.y1 - box.y0);  // along the horizontal segment
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const Argb p = canvas.bitmap.Pixel(x, y);
      // Dark grey text on the key: every channel between 0x00 and 0x10.
      ASSERT_LE(p & 0xFF, 0x10u);
      ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST(DrawStreetLabel, TextNeverStandsOnItsHead) {
  // The same segment drawn left to right and right to left, with a small
  // slope (angles near 0 and near 180): both read left to right.
  Canvas forward(300, 100), backward(300, 100);
  ASSERT_EQ(DrawStreetLabel(forward.surface, Label({{40, 48}, {260, 52}}, 0, 12.0f, "Lindenallee")), 0);
  ASSERT_EQ(DrawStreetLabel(backward.surface, Label({{260, 52}, {40, 48}}, 0, 12.0f, "Lindenallee")), 0);
  int ink = 0, differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const Argb a = forward.bitmap.Pixel(x, y);
      const Argb b = backward.bitmap.Pixel(x, y);
      ink += a != kKey;
      differ += std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) > 3;
    }
  ASSERT_GT(ink, 30);
  EXPECT_LE(differ, ink / 20);
}

TEST(DrawStreetLabel, SegmentDownTheScreenGetsUprightVerticalText) {
  Canvas canvas(100, 300);
  ASSERT_EQ(DrawStreetLabel(canvas.surface, Label({{50, 40}, {50, 260}}, 0, 12.0f, "Bahnhofstrasse")), 0);
  const Box box = InkBox(canvas.bitmap);
  ASSERT_GT(box.count, 20);
  EXPECT_GT(box.y1 - box.y0, 2 * (box.x1 - box.x0));
  EXPECT_NEAR((box.y0 + box.y1) / 2.0, 150.0, 3.0);
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, 50.0, 3.0);
}

TEST(DrawStreetLabel, TooLongTextIsTriedAtSmallerSizes) {
  // Width 40: the first try is 43 points. The segment leaves 160 pixels of
  // room, so the text has to shrink until it is narrower than that.
  Canvas canvas(300, 120);
  const float w = 40.0f;
  ASSERT_EQ(DrawStreetLabel(canvas.surface, Label({{50, 60}, {250, 60}}, 0, w, "Hauptstrasse Nord")), 0);
  const Box box = InkBox(canvas.bitmap);
  ASSERT_GT(box.count, 20);
  EXPECT_LE(box.x1 - box.x0 + 1, 160 + 2);
  EXPECT_LE(box.y1 - box.y0 + 1, static_cast<int>(w) + 2);
}

TEST(DrawStreetLabel, SkippedLabelsLeaveNoPixels) {
  struct Row {
    const char* what;
    COSMStreetName label;
  };
  const Row rows[] = {
      {"segment shorter than the width", Label({{100, 50}, {110, 50}}, 0, 12.0f, "Weg")},
      {"segment as long as the width", Label({{100, 50}, {112, 50}}, 0, 12.0f, "Weg")},
      {"zero-length segment", Label({{100, 50}, {100, 50}}, 0, 12.0f, "Weg")},
      {"segment outside the points", Label({{10, 50}, {190, 50}}, 1, 12.0f, "Weg")},
      {"negative segment", Label({{10, 50}, {190, 50}}, -1, 12.0f, "Weg")},
      {"count beyond the points",
       [] {
         COSMStreetName l = Label({{10, 50}, {190, 50}}, 1, 12.0f, "Weg");
         l.Count = 3;
         return l;
       }()},
      {"width not a number", Label({{10, 50}, {190, 50}}, 0, std::nanf(""), "Weg")},
      {"infinite width", Label({{10, 50}, {190, 50}}, 0, INFINITY, "Weg")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Canvas canvas(200, 100);
    EXPECT_EQ(DrawStreetLabel(canvas.surface, row.label), -1);
    EXPECT_TRUE(AllKey(canvas.bitmap));
  }
}

TEST(DrawStreetLabel, LeavesTheSurfaceStateAsFound) {
  Canvas canvas(200, 100);
  canvas.surface.SetSmoothingMode(platform::SmoothingMode::None);
  canvas.surface.SetTextRenderingHint(platform::TextRenderingHint::SingleBitPerPixel);
  ASSERT_EQ(DrawStreetLabel(canvas.surface, Label({{20, 70}, {180, 30}}, 0, 10.0f, "Am Markt")), 0);
  EXPECT_EQ(canvas.surface.GetSmoothingMode(), platform::SmoothingMode::None);
  EXPECT_EQ(canvas.surface.GetTextRenderingHint(), platform::TextRenderingHint::SingleBitPerPixel);
  // The transform is back to identity: a fill lands where it is asked to.
  canvas.surface.FillRectangleI(0xFFFFFFFF, 0, 0, 2, 2);
  EXPECT_EQ(canvas.bitmap.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.bitmap.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.bitmap.Pixel(2, 2), kKey);
}

// ---- StrokePolyline ----

TEST(StrokePolyline, PenIsTwoPixelsUnlessTheWidthIsUsed) {
  // Off the pixel grid, so that no pixel centre lies on the pen's edge.
  const PointF line[] = {{20, 50.25f}, {180, 50.25f}};
  for (const bool useWidth : {false, true}) {
    SCOPED_TRACE(useWidth);
    Canvas canvas(200, 100);
    ASSERT_EQ(StrokePolyline(canvas.surface, line, 2, kFill, 8.0f, useWidth), 0);
    int tall = 0;  // pixels of the column x = 100 that the pen covers
    for (int y = 0; y < 100; ++y) tall += canvas.bitmap.Pixel(100, y) == kFill;
    EXPECT_EQ(tall, useWidth ? 8 : 2);
    // Flat caps: nothing left of the first point.
    EXPECT_EQ(canvas.bitmap.Pixel(17, 50), kKey);
  }
}

TEST(StrokePolyline, FewerThanTwoPointsDrawNothing) {
  Canvas canvas(200, 100);
  const PointF one[] = {{20, 50}};
  EXPECT_EQ(StrokePolyline(canvas.surface, one, 1, kFill, 2.0f, false), -1);
  EXPECT_EQ(StrokePolyline(canvas.surface, nullptr, 2, kFill, 2.0f, false), -1);
  EXPECT_TRUE(AllKey(canvas.bitmap));
  EXPECT_EQ(canvas.surface.LastStatus(), platform::Status::Ok);
}

}  // namespace
