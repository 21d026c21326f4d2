/*
 * Paints one of two small button pictures in a normal or a hot palette. The drawing helpers work
 * on a transparent cell, whose alpha then tells how well each pixel was covered. A second pass
 * copies the covered pixels onto an opaque key-colour image, which is returned without alpha.
 */
#include "resources/file_button_art.h"

#include "resources/toolbar_art.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void DrawOpen(QPainter& p, bool hot) {
  // An opened folder with a track running out of it.
  const QColor ink = hot ? QColor(0x20, 0x30, 0x70) : QColor(0x18, 0x18, 0x40);
  const QColor folder = hot ? QColor(0xF8, 0xD0, 0x60) : QColor(0xE0, 0xB0, 0x40);
  const QColor track = hot ? QColor(0xF0, 0x30, 0x30) : QColor(0xC0, 0x10, 0x10);
  p.setPen(QPen(ink, 1.0));
  p.setBrush(folder.darker(115));
  p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5), QPointF(13.5, 13.5),
                           QPointF(1.5, 13.5)}));
  // The front flap comes second so that it covers the lower part of the darker back.
  p.setBrush(folder);
  p.drawPolygon(QPolygonF({QPointF(1.5, 13.5), QPointF(4, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5)}));
  p.setPen(QPen(track, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(9, 1.5), QPointF(11.5, 3), QPointF(14, 1.5)}));
}

void DrawExport(QPainter& p, bool hot) {
  // A sheet with a folded corner and an arrow leaving it to the right.
  const QColor ink = hot ? QColor(0x20, 0x30, 0x70) : QColor(0x18, 0x18, 0x40);
  const QColor sheet = hot ? QColor(0xFF, 0xFF, 0xF0) : QColor(0xF4, 0xF4, 0xE8);
  const QColor arrow = hot ? QColor(0x20, 0xB0, 0x20) : QColor(0x10, 0x80, 0x10);
  p.setPen(QPen(ink, 1.0));
  p.setBrush(sheet);
  p.drawPolygon(
      QPolygonF({QPointF(1.5, 0.5), QPointF(7.5, 0.5), QPointF(10.5, 3.5), QPointF(10.5, 14.5), QPointF(1.5, 14.5)}));
  // The outline cuts the corner diagonally; these two lines close the triangle of the fold.
  p.drawLine(QPointF(7.5, 0.5), QPointF(7.5, 3.5));
  p.drawLine(QPointF(7.5, 3.5), QPointF(10.5, 3.5));
  QPainterPath head;
  head.moveTo(15.5, 9);
  head.lineTo(11.5, 5.5);
  head.lineTo(11.5, 12.5);
  head.closeSubpath();
  // The shaft spans y 7.75 to 10.25, centred on the tip at y 9, and ends at x 12, half a pixel
  // inside the head, so no gap shows between them.
  p.fillRect(QRectF(5, 7.75, 7, 2.5), arrow);
  p.setPen(Qt::NoPen);
  p.setBrush(arrow);
  p.drawPath(head);
}

}  // namespace

QImage PaintFileButton(FileButtonArt which, bool hot) {
  QImage cell(kButtonImageWidth, kButtonImageHeight, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  {
    // The inner block destroys the painter, which ends painting before the cell's pixels are read.
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (which == FileButtonArt::Open) {
      DrawOpen(p, hot);
    } else {
      DrawExport(p, hot);
    }
  }
  // As with the strip: only well-covered pixels are kept over the key colour,
  // and black, the mask colour, is drawn as near-black.
  QImage image(kButtonImageWidth, kButtonImageHeight, QImage::Format_ARGB32);
  image.fill(QColor(0, 255, 255));
  for (int y = 0; y < kButtonImageHeight; ++y) {
    for (int x = 0; x < kButtonImageWidth; ++x) {
      const QRgb px = cell.pixel(x, y);
      // Below about 43 % coverage (110 of 255) the pixel is skipped and the key colour stays.
      if (qAlpha(px) < 110) continue;
      QRgb rgb = qRgb(qRed(px) * 255 / qAlpha(px), qGreen(px) * 255 / qAlpha(px), qBlue(px) * 255 / qAlpha(px));
      // The mask is needed because qRgb sets alpha to 255, so a black pixel is 0xFF000000 and not
      // 0.
      if ((rgb & 0xFFFFFF) == 0) rgb = qRgb(0x10, 0x10, 0x10);
      image.setPixel(x, y, rgb);
    }
  }
  return image.convertToFormat(QImage::Format_RGB888);
}
