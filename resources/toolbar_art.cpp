#include "resources/toolbar_art.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One palette per state: the hot state is lighter and warmer.
struct Palette {
  QColor ink;      // outlines and text
  QColor track;    // GPS points and lines
  QColor house;    // locations
  QColor glass;    // magnifier lens
  QColor accent;   // plus, arrows
  QColor warning;  // delete
};

Palette PaletteFor(bool hot) {
  if (hot) {
    return {QColor(0x20, 0x30, 0x70), QColor(0xF0, 0x30, 0x30), QColor(0xE0, 0x90, 0x30),
            QColor(0xC8, 0xE8, 0xFF), QColor(0x20, 0xB0, 0x20), QColor(0xFF, 0x30, 0x30)};
  }
  return {QColor(0x18, 0x18, 0x40), QColor(0xC0, 0x10, 0x10), QColor(0xB0, 0x60, 0x10),
          QColor(0xA8, 0xC8, 0xE8), QColor(0x10, 0x80, 0x10), QColor(0xD0, 0x10, 0x10)};
}

QPen Thin(const QColor& c, qreal w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); }

void Dot(QPainter& p, const QColor& c, qreal x, qreal y, qreal r) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(x, y), r, r);
}

// A small house: roof and body, 9 px wide, standing on baseline y.
void House(QPainter& p, const Palette& c, qreal x, qreal y) {
  QPainterPath roof;
  roof.moveTo(x, y - 5);
  roof.lineTo(x + 4.5, y - 9.5);
  roof.lineTo(x + 9, y - 5);
  roof.closeSubpath();
  p.setPen(Thin(c.ink));
  p.setBrush(c.house);
  p.drawPath(roof);
  p.drawRect(QRectF(x + 1, y - 5, 7, 5));
  p.fillRect(QRectF(x + 4, y - 3, 1.5, 3), c.ink);
}

void Plus(QPainter& p, const QColor& c, qreal x, qreal y) {
  p.fillRect(QRectF(x - 2.5, y - 0.75, 5, 1.5), c);
  p.fillRect(QRectF(x - 0.75, y - 2.5, 1.5, 5), c);
}

void Magnifier(QPainter& p, const Palette& c, qreal x, qreal y, qreal r) {
  p.setPen(QPen(c.ink, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x + r * 0.7, y + r * 0.7), QPointF(x + r + 4, y + r + 4));
  p.setPen(Thin(c.ink, 1.2));
  p.setBrush(c.glass);
  p.drawEllipse(QPointF(x, y), r, r);
}

void DrawButton(QPainter& p, int index, const Palette& c) {
  switch (index) {
    case 0:  // GPS points
      Dot(p, c.track, 3.5, 11, 2);
      Dot(p, c.track, 8, 4.5, 2);
      Dot(p, c.track, 12.5, 10, 2);
      break;
    case 1:  // lines between points
      p.setPen(Thin(c.track, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(1.5, 12.5), QPointF(6, 4), QPointF(10, 10), QPointF(14.5, 2.5)}));
      Dot(p, c.ink, 6, 4, 1.3);
      Dot(p, c.ink, 10, 10, 1.3);
      break;
    case 2: {  // point numbers: "1" and "2" as strokes beside a point
      p.setPen(Thin(c.ink, 1.2));
      p.drawLine(QPointF(3.5, 2.5), QPointF(3.5, 9.5));
      p.drawLine(QPointF(2, 4), QPointF(3.5, 2.5));
      QPainterPath two;
      two.moveTo(6, 4);
      two.cubicTo(6, 1.5, 10.5, 1.5, 10.5, 4);
      two.lineTo(6, 9.5);
      two.lineTo(10.5, 9.5);
      p.setBrush(Qt::NoBrush);
      p.drawPath(two);
      Dot(p, c.track, 12.5, 12, 2);
      break;
    }
    case 3:  // position into a route: flag on a track with a plus
      p.setPen(Thin(c.track, 1.5));
      p.drawLine(QPointF(1, 13.5), QPointF(15, 13.5));
      p.setPen(Thin(c.ink));
      p.drawLine(QPointF(5.5, 13), QPointF(5.5, 2));
      p.fillRect(QRectF(6, 2, 6, 4), c.track);
      Plus(p, c.accent, 12, 10);
      break;
    case 4:  // add location
      House(p, c, 1, 14);
      Plus(p, c.accent, 12.5, 3.5);
      break;
    case 5:  // move location: house and a four-way arrow
      House(p, c, 0.5, 14);
      p.setPen(Thin(c.accent, 1.2));
      p.drawLine(QPointF(12, 1), QPointF(12, 9));
      p.drawLine(QPointF(8, 5), QPointF(16, 5));
      p.drawLine(QPointF(10.5, 2.5), QPointF(12, 1));
      p.drawLine(QPointF(13.5, 2.5), QPointF(12, 1));
      p.drawLine(QPointF(14.5, 3.5), QPointF(16, 5));
      p.drawLine(QPointF(14.5, 6.5), QPointF(16, 5));
      break;
    case 6:  // location to route: house, arrow, track
      House(p, c, 0.5, 10);
      p.setPen(Thin(c.accent, 1.2));
      p.drawLine(QPointF(5, 11), QPointF(5, 14));
      p.setPen(Thin(c.track, 1.5));
      p.drawPolyline(QPolygonF({QPointF(1, 14), QPointF(8, 14), QPointF(15, 6)}));
      break;
    case 7:  // delete location
      House(p, c, 1, 14);
      p.setPen(QPen(c.warning, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 1.5), QPointF(15, 6.5));
      p.drawLine(QPointF(15, 1.5), QPointF(10, 6.5));
      break;
    case 8:  // location by postcode: envelope with a plus
      p.setPen(Thin(c.ink));
      p.setBrush(QColor(0xF8, 0xF8, 0xF0));
      p.drawRect(QRectF(0.5, 4.5, 11, 8));
      p.drawPolyline(QPolygonF({QPointF(0.5, 4.5), QPointF(6, 9), QPointF(11.5, 4.5)}));
      Plus(p, c.accent, 13, 3);
      break;
    case 9:  // zoom in
      Magnifier(p, c, 6, 6, 4.5);
      Plus(p, c.ink, 6, 6);
      break;
    case 10:  // zoom out
      Magnifier(p, c, 6, 6, 4.5);
      p.fillRect(QRectF(3.5, 5.25, 5, 1.5), c.ink);
      break;
    case 11: {  // zoom box: dotted frame with a small magnifier
      QPen dotted(c.ink, 1.0, Qt::DotLine);
      p.setPen(dotted);
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(0.5, 0.5, 11, 9));
      Magnifier(p, c, 9, 9, 2.8);
      break;
    }
    case 12:  // fit to the GPS data: corner brackets around the points
      p.setPen(Thin(c.ink, 1.2));
      p.drawPolyline(QPolygonF({QPointF(1, 4.5), QPointF(1, 1), QPointF(4.5, 1)}));
      p.drawPolyline(QPolygonF({QPointF(11.5, 1), QPointF(15, 1), QPointF(15, 4.5)}));
      p.drawPolyline(QPolygonF({QPointF(1, 10.5), QPointF(1, 14), QPointF(4.5, 14)}));
      p.drawPolyline(QPolygonF({QPointF(11.5, 14), QPointF(15, 14), QPointF(15, 10.5)}));
      Dot(p, c.track, 5, 9.5, 1.6);
      Dot(p, c.track, 8, 5, 1.6);
      Dot(p, c.track, 11, 9, 1.6);
      break;
    case 13: {  // original names: a capital A with an accent above
      p.setPen(Thin(c.ink, 1.4));
      p.drawPolyline(QPolygonF({QPointF(2, 14), QPointF(6.5, 4), QPointF(11, 14)}));
      p.drawLine(QPointF(4, 10), QPointF(9, 10));
      p.setPen(Thin(c.track, 1.2));
      p.drawLine(QPointF(6, 2.5), QPointF(8.5, 0.5));
      Dot(p, c.house, 13.5, 12.5, 1.6);
      break;
    }
    case 14:  // about: i in a circle
      p.setPen(Thin(c.ink));
      p.setBrush(c.glass);
      p.drawEllipse(QPointF(7.5, 7.5), 6.5, 6.5);
      p.fillRect(QRectF(6.75, 6, 1.5, 5.5), c.ink);
      p.fillRect(QRectF(6.75, 3.5, 1.5, 1.5), c.ink);
      break;
    case 15: {  // help: question mark in a circle
      p.setPen(Thin(c.ink));
      p.setBrush(QColor(0xFF, 0xF0, 0xA0));
      p.drawEllipse(QPointF(7.5, 7.5), 6.5, 6.5);
      QPainterPath q;
      q.moveTo(5.2, 5.5);
      q.cubicTo(5.2, 3, 9.8, 3, 9.8, 5.5);
      q.cubicTo(9.8, 7, 7.5, 7, 7.5, 9);
      p.setPen(Thin(c.ink, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawPath(q);
      p.fillRect(QRectF(6.8, 10.3, 1.5, 1.5), c.ink);
      break;
    }
    default: break;
  }
}

}  // namespace

QImage PaintButtonStrip(bool hot) {
  // Drawn anti-aliased in ARGB over the key colour, then reduced to 24 bits;
  // edge pixels blend with the key colour, which is close to a light button face.
  QImage strip(kButtonImageWidth * kButtonImageCount, kButtonImageHeight, QImage::Format_ARGB32);
  strip.fill(QColor(0, 255, 255));
  const Palette colours = PaletteFor(hot);
  for (int i = 0; i < kButtonImageCount; ++i) {
    QImage cell(kButtonImageWidth, kButtonImageHeight, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    {
      QPainter p(&cell);
      p.setRenderHint(QPainter::Antialiasing, true);
      DrawButton(p, i, colours);
    }
    // Pixels of the cell are kept only where drawing covered them well, so the
    // face colour shows through clean edges instead of cyan fringes.
    for (int y = 0; y < kButtonImageHeight; ++y) {
      for (int x = 0; x < kButtonImageWidth; ++x) {
        const QRgb px = cell.pixel(x, y);
        if (qAlpha(px) < 110) continue;
        QRgb rgb = qRgb(qRed(px) * 255 / qAlpha(px), qGreen(px) * 255 / qAlpha(px), qBlue(px) * 255 / qAlpha(px));
        // Black is the mask colour of the image lists: draw it as near-black.
        if ((rgb & 0xFFFFFF) == 0) rgb = qRgb(0x10, 0x10, 0x10);
        strip.setPixel(i * kButtonImageWidth + x, y, rgb);
      }
    }
  }
  return strip.convertToFormat(QImage::Format_RGB888);
}

QImage PaintApplicationIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 32.0, size / 32.0);
  // A folded map sheet with a road and a position pin.
  p.setPen(QPen(QColor(0x30, 0x50, 0x30), 1.2));
  p.setBrush(QColor(0xD8, 0xEE, 0xC0));
  p.drawPolygon(QPolygonF({QPointF(2, 8), QPointF(11, 5), QPointF(21, 8), QPointF(30, 5), QPointF(30, 27),
                           QPointF(21, 30), QPointF(11, 27), QPointF(2, 30)}));
  p.setPen(QPen(QColor(0xA8, 0xC8, 0xE8), 3.0));
  p.drawLine(QPointF(3, 22), QPointF(29, 13));
  p.setPen(QPen(QColor(0xE9, 0x8F, 0x9F), 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(12, 18), QPointF(18, 16), QPointF(28, 24)}));
  QPainterPath pin;
  pin.moveTo(18, 20);
  pin.cubicTo(11, 11, 11, 3, 18, 3);
  pin.cubicTo(25, 3, 25, 11, 18, 20);
  p.setPen(QPen(QColor(0x60, 0x08, 0x08), 1.0));
  p.setBrush(QColor(0xD0, 0x20, 0x20));
  p.drawPath(pin);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(18, 8.5), 2.5, 2.5);
  return icon;
}
