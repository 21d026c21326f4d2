/*
 * Supplies the fixed data a toolbar strip is built from. One table gives the order, ids, images
 * and slot widths, and the tip lookup accepts only ids found in that table. Separately, a colour
 * strip is cut into the pixmaps that the table's image indexes count through.
 */
#include "app/toolbar.h"

#include "resources/string_table.h"
#include "resources/toolbar_art.h"

namespace {

constexpr ToolbarItem Sep() { return {ToolbarItemKind::Separator, 0, -1, 0}; }
constexpr ToolbarItem Button(int id, int image) { return {ToolbarItemKind::Button, id, image, 0}; }
constexpr ToolbarItem Slot(int id, int width) { return {ToolbarItemKind::Slot, id, -1, width}; }

constexpr int kToolTipLimit = 79;  // characters copied into a tool-tip request

}  // namespace

const std::array<ToolbarItem, 39>& ToolbarLayout() {
  // Image indexes run 0 to 15 in strip order and are not the id less 1000: 32772 takes image 13,
  // so 1013 takes 14. Too few entries would still compile and leave plain separators at the end.
  static const std::array<ToolbarItem, 39> items = {
      Sep(),           Button(1000, 0),
      Button(1001, 1), Button(1002, 2),
      Sep(),           Button(1003, 3),
      Sep(),           Button(1004, 4),
      Button(1005, 5), Button(1006, 6),
      Button(1007, 7), Sep(),
      Button(1008, 8), Sep(),
      Button(1009, 9), Button(1010, 10),
      Sep(),           Button(1011, 11),
      Sep(),           Button(1012, 12),
      Sep(),           Button(32772, 13),
      Sep(),           Button(1013, 14),
      Sep(),           Button(1014, 15),
      Sep(),           Slot(1200, 150),
      Sep(),           Slot(1206, 150),
      Sep(),           Slot(1201, 150),
      Sep(),           Slot(1202, 350),
      Sep(),           Slot(1203, 250),
      Sep(),           Slot(1207, 250),
      Sep(),
  };
  return items;
}

QString ToolTipTextFor(int id) {
  bool known = false;
  for (const ToolbarItem& item : ToolbarLayout()) known = known || item.Id == id;
  // Separators carry id 0, so the search alone would accept it.
  if (!known || id == 0) return {};
  QString text = QString::fromUtf8(LoadStringResource(id));
  const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
  if (lineFeed >= 0) text = text.mid(lineFeed + 1);
  text = text.left(kToolTipLimit);
  // The stored texts repeat themselves after a tab; a toolbar tip shows only
  // what comes before it.
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) text = text.left(tab);
  return text;
}

std::vector<QPixmap> CToolbar24bitColor::MakeImageList(const QImage& strip, const QColor& buttonFace) const {
  std::vector<QPixmap> images;
  if (strip.isNull()) return images;
  QImage pixels = strip.convertToFormat(QImage::Format_ARGB32);
  // KeyColour is stored blue first, so the default {255, 255, 0} means red 0, green 255, blue 255.
  const QRgb key = qRgb(KeyColour[2], KeyColour[1], KeyColour[0]);
  const QRgb face = buttonFace.rgb();
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb rgb = line[x] | 0xFF000000u;
      if (rgb == key) {
        // Replaced pixels skip the black test, so a black button face stays opaque.
        line[x] = face;
      } else if ((rgb & 0xFFFFFFu) == 0) {
        line[x] = 0;  // mask colour
      }
    }
  }
  // Whole images only: at 16 pixels each, a strip 250 wide gives 15 and its last 10 columns are
  // dropped.
  const int count = pixels.width() / kButtonImageWidth;
  images.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    images.push_back(QPixmap::fromImage(pixels.copy(i * kButtonImageWidth, 0, kButtonImageWidth, kButtonImageHeight)));
  }
  return images;
}
