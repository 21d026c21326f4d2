// Tool-tip texts, the conversion of button strips into image lists and the
// sharing of the strip's room among its lists and labels.
#include "app/toolbar.h"
#include "app/toolbar_strip.h"
#include "resources/toolbar_art.h"
#include "tests/app/tool_tip_rows.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(Toolbar, ToolTipsShowTheStoredTextBeforeItsTab) {
  for (const ToolTipRow& row : kToolTipRows) {
    const QString text = ToolTipTextFor(row.id);
    EXPECT_EQ(text, row.text) << row.id;
    EXPECT_FALSE(text.contains(QLatin1Char('\t'))) << row.id;
    EXPECT_LE(text.size(), 79);
  }
  // Every button of the strip has a tip without the repeated half.
  for (const ToolbarItem& item : ToolbarLayout()) {
    if (item.Kind != ToolbarItemKind::Button) continue;
    const QString text = ToolTipTextFor(item.Id);
    EXPECT_FALSE(text.isEmpty()) << item.Id;
    EXPECT_FALSE(text.contains(QLatin1Char('\t'))) << item.Id;
  }
}

TEST(Toolbar, KeyColourTakesTheFaceAndBlackBecomesTransparent) {
  QImage strip(32, 15, QImage::Format_RGB888);
  strip.fill(QColor(0, 255, 255));
  strip.setPixel(1, 1, qRgb(0, 0, 0));
  strip.setPixel(2, 2, qRgb(0x10, 0x10, 0x10));
  strip.setPixel(17, 3, qRgb(0, 254, 255));  // near the key is not the key
  strip.setPixel(18, 4, qRgb(255, 255, 0));  // the key's bytes the wrong way round

  const CToolbar24bitColor maker;
  const std::vector<QPixmap> images = maker.MakeImageList(strip, QColor(0xD4, 0xD0, 0xC8));
  ASSERT_EQ(images.size(), 2u);
  const QImage first = images[0].toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage second = images[1].toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(first.size(), QSize(16, 15));
  EXPECT_EQ(first.pixel(0, 0), qRgb(0xD4, 0xD0, 0xC8));
  EXPECT_EQ(qAlpha(first.pixel(1, 1)), 0);
  EXPECT_EQ(first.pixel(2, 2), qRgb(0x10, 0x10, 0x10));
  EXPECT_EQ(second.pixel(1, 3), qRgb(0, 254, 255));
  EXPECT_EQ(second.pixel(2, 4), qRgb(255, 255, 0));
  EXPECT_EQ(second.pixel(0, 0), qRgb(0xD4, 0xD0, 0xC8));
}

TEST(Toolbar, ButtonStripsHoldSixteenDrawnImagesWithoutTheMaskColour) {
  for (bool hot : {false, true}) {
    const QImage strip = PaintButtonStrip(hot);
    ASSERT_EQ(strip.size(), QSize(256, 15));
    EXPECT_EQ(strip.format(), QImage::Format_RGB888);
    for (int i = 0; i < 16; ++i) {
      int drawn = 0;
      for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 16; ++x) {
          const QRgb px = strip.pixel(i * 16 + x, y) & 0xFFFFFF;
          EXPECT_NE(px, 0u) << "black would turn transparent, image " << i;
          if (px != 0x00FFFF) ++drawn;
        }
      }
      EXPECT_GT(drawn, 12) << "image " << i << (hot ? " hot" : "");
      EXPECT_LT(drawn, 16 * 15) << "image " << i << " has no face left";
    }
  }
  EXPECT_NE(PaintButtonStrip(false), PaintButtonStrip(true));
  // Each image differs from every other one.
  const QImage strip = PaintButtonStrip(false);
  for (int i = 0; i < 16; ++i) {
    for (int j = i + 1; j < 16; ++j) EXPECT_NE(strip.copy(i * 16, 0, 16, 15), strip.copy(j * 16, 0, 16, 15)) << i << j;
  }
}

TEST(ToolbarStrip, RoomGoesToTheLabelsFirstAndIsTakenFromThemFirst) {
  const std::vector<StripClaim> lists = {{150, 90}, {150, 90}, {200, 90}};
  const std::vector<StripClaim> labels = {{350, 48}, {250, 48}, {250, 48}};
  struct Row {
    int room;
    std::vector<int> lists, labels;
  };
  const Row rows[] = {
      {2000, {150, 150, 200}, {350, 250, 250}},  // room to spare
      {1350, {150, 150, 200}, {350, 250, 250}},  // exactly enough
      {1349, {150, 150, 200}, {349, 250, 250}},
      {1046, {150, 150, 200}, {219, 163, 164}},  // the labels give up in proportion to their slack
      {644, {150, 150, 200}, {48, 48, 48}},      // labels at their least
      {643, {149, 150, 200}, {48, 48, 48}},      // then the lists
      {414, {90, 90, 90}, {48, 48, 48}},         // everything at its least
      {100, {90, 90, 90}, {48, 48, 48}},
  };
  for (const Row& row : rows) {
    const StripWidths widths = ShareStripRoom(row.room, lists, labels);
    EXPECT_EQ(widths.Lists, row.lists) << row.room;
    EXPECT_EQ(widths.Labels, row.labels) << row.room;
  }
}
