#pragma once
// The toolbar strip of the main window: the layout of its 39 items, the
// image lists of its buttons and the tool-tip texts.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

enum class ToolbarItemKind { Separator, Button, Slot };

struct ToolbarItem {
  ToolbarItemKind Kind = ToolbarItemKind::Separator;
  int Id = 0;      // command id of a button, control id of a slot; 0 for a plain separator
  int Image = -1;  // image index of a button
  int Width = 0;   // width of a slot [px]
};

// The 39 items of the strip, in order.
const std::array<ToolbarItem, 39>& ToolbarLayout();

// The tool-tip text for an id: for an id of the layout with a stored string,
// the part after the first line feed if there is one, else the whole string,
// cut to 79 characters, and of that the part before the first tab. Empty for
// any other id.
QString ToolTipTextFor(int id);

// Turns a 24-bit strip of 16 x 15 images into an image list: pixels of the
// key colour take the button-face colour, and black is the mask colour
// (transparent).
class CToolbar24bitColor {
public:
  virtual ~CToolbar24bitColor() = default;

  std::vector<QPixmap> MakeImageList(const QImage& strip, const QColor& buttonFace) const;

  uint8_t KeyColour[3] = {255, 255, 0};  // blue, green, red
};
