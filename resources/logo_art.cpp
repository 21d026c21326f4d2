#include "resources/logo_art.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// House colours, shared with the application icon's motif.
const QColor kInk(0x1B, 0x2F, 0x52);     // navy: outlines and the name
const QColor kAccent(0x2A, 0x7B, 0xC0);  // blue: second half of the name
const QColor kTrack(0xE8, 0x54, 0x1E);   // orange-red: the vehicle track
const QColor kPin(0xD6, 0x28, 0x28);     // red: the position pin
const QColor kPinEdge(0x7A, 0x10, 0x10);
const QColor kLand(0xDD, 0xEF, 0xD0);  // map sheet
const QColor kWater(0x8E, 0xC5, 0xEA);
const QColor kRoadCasing(0xB8, 0xB0, 0xA0);
const QColor kTagline(0x5A, 0x6B, 0x80);

// The card everything stands on [px]; kept in the lower middle, the part of
// the picture that small screens still show.
const QRectF kCard(96, 168, 1112, 440);
constexpr qreal kCardRadius = 36;

QFont LetteringFont(qreal pixels, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(static_cast<int>(pixels));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

void PaintCard(QPainter& p) {
  // A soft shadow from stacked, faint, ever larger outlines below the card.
  p.setPen(Qt::NoPen);
  constexpr int kShadowSteps = 18;
  for (int i = kShadowSteps; i > 0; --i) {
    p.setBrush(QColor(0x10, 0x20, 0x10, 5));
    const qreal grow = i;
    p.drawRoundedRect(kCard.adjusted(-grow, -grow + 10, grow, grow + 10), kCardRadius + grow, kCardRadius + grow);
  }

  QLinearGradient face(kCard.topLeft(), kCard.bottomLeft());
  face.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF, 250));
  face.setColorAt(1.0, QColor(0xF1, 0xF5, 0xFA, 250));
  p.setBrush(face);
  p.setPen(QPen(QColor(0xCF, 0xD9, 0xE4), 1.5));
  p.drawRoundedRect(kCard, kCardRadius, kCardRadius);

  // A band of the house colours along the bottom edge.
  QPainterPath card;
  card.addRoundedRect(kCard, kCardRadius, kCardRadius);
  p.save();
  p.setClipPath(card);
  QLinearGradient band(kCard.left(), 0, kCard.right(), 0);
  band.setColorAt(0.0, kInk);
  band.setColorAt(0.6, kAccent);
  band.setColorAt(1.0, kTrack);
  p.fillRect(QRectF(kCard.left(), kCard.bottom() - 14, kCard.width(), 14), band);
  p.restore();
}

// The pin's outline with its tip at the origin, head of radius r above it.
QPainterPath PinPath(qreal r) {
  QPainterPath pin;
  pin.moveTo(0, 0);
  pin.cubicTo(-r * 0.35, -r * 0.9, -r * 1.05, -r * 1.35, -r, -r * 2.1);
  pin.arcTo(QRectF(-r, -r * 3.1, 2 * r, 2 * r), 180 + 10, -(180 + 20));
  pin.cubicTo(r * 1.05, -r * 1.35, r * 0.35, -r * 0.9, 0, 0);
  pin.closeSubpath();
  return pin;
}

// A map sheet folded in three, with a river, two roads, a recorded track and
// the pin on the track's last position.
void PaintEmblem(QPainter& p) {
  const qreal left = 178, panel = 86, high = 226, low = 246, depth = 232;
  QPolygonF sheet;
  for (int i = 0; i <= 3; ++i) sheet << QPointF(left + panel * i, i % 2 == 0 ? high : high - 20);
  for (int i = 3; i >= 0; --i) sheet << QPointF(left + panel * i, (i % 2 == 0 ? low : low - 20) + depth);
  QPainterPath sheetPath;
  sheetPath.addPolygon(sheet);
  sheetPath.closeSubpath();

  // Shadow of the sheet on the card.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1B, 0x2F, 0x52, 28));
  p.drawPath(sheetPath.translated(8, 12));

  p.setBrush(kLand);
  p.drawPath(sheetPath);

  p.save();
  p.setClipPath(sheetPath);
  // River across the sheet.
  QPainterPath river;
  river.moveTo(left - 10, 420);
  river.cubicTo(250, 380, 300, 470, 360, 430);
  river.cubicTo(400, 402, 430, 360, 460, 350);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kWater, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(river);

  // Two roads, cased like the map draws them.
  QPainterPath roadA;
  roadA.moveTo(left - 10, 300);
  roadA.cubicTo(260, 320, 330, 300, 460, 330);
  QPainterPath roadB;
  roadB.moveTo(290, 200);
  roadB.cubicTo(280, 300, 330, 380, 310, 500);
  for (const QPainterPath* road : {&roadA, &roadB}) {
    p.setPen(QPen(kRoadCasing, 15, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(*road);
  }
  for (const QPainterPath* road : {&roadA, &roadB}) {
    p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(*road);
  }

  // The folds: the middle panel lies in shadow.
  QPolygonF middle;
  middle << sheet[1] << sheet[2] << sheet[5] << sheet[6];
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1B, 0x2F, 0x52, 34));
  p.drawPolygon(middle);
  p.restore();

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(sheetPath);
  p.setPen(QPen(QColor(0x1B, 0x2F, 0x52, 90), 2.5));
  p.drawLine(sheet[1], sheet[6]);
  p.drawLine(sheet[2], sheet[5]);

  // The recorded track: a line through the positions, a dot on each.
  const QPolygonF track({QPointF(208, 430), QPointF(250, 372), QPointF(300, 388), QPointF(336, 336), QPointF(384, 344),
                         QPointF(400, 298)});
  p.setPen(QPen(kTrack, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(track);
  p.setPen(QPen(kTrack, 4.5));
  p.setBrush(Qt::white);
  for (qsizetype i = 0; i + 1 < track.size(); ++i) p.drawEllipse(track[i], 8.5, 8.5);

  // The pin on the last position, rising above the sheet.
  const QPointF tip = track.back();
  const qreal r = 40;
  const QPainterPath pin = PinPath(r).translated(tip);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1B, 0x2F, 0x52, 40));
  p.drawEllipse(tip, 16, 6);
  QLinearGradient shade(tip.x() - r, 0, tip.x() + r, 0);
  shade.setColorAt(0.0, kPin.lighter(118));
  shade.setColorAt(1.0, kPin.darker(112));
  p.setBrush(shade);
  p.setPen(QPen(kPinEdge, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(pin);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(tip.x(), tip.y() - r * 2.1), r * 0.42, r * 0.42);
}

void PaintName(QPainter& p) {
  const QString first = QStringLiteral("MELVO");
  const QString second = QStringLiteral("-Kartix");
  const qreal x = 500, room = 660;  // [px]

  // The largest size up to 124 px at which the name fits its room.
  qreal size = 124;
  QFont font = LetteringFont(size, true);
  const qreal width = QFontMetricsF(font).horizontalAdvance(first + second);
  if (width > room) {
    size = std::max<qreal>(40, size * room / width);
    font = LetteringFont(size, true);
  }
  const QFontMetricsF metrics(font);
  const qreal baseline = 382;

  QPainterPath firstPath;
  firstPath.addText(x, baseline, font, first);
  QPainterPath secondPath;
  secondPath.addText(x + metrics.horizontalAdvance(first), baseline, font, second);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPath(firstPath);
  p.setBrush(kAccent);
  p.drawPath(secondPath);

  // A short rule in the track's colour, then the line of what it does.
  p.fillRect(QRectF(x + 4, baseline + 34, 96, 7), kTrack);
  const QFont tagFont = LetteringFont(36, false);
  QPainterPath tag;
  tag.addText(x + 4, baseline + 98, tagFont, QStringLiteral("Flottenpositionen auf der Karte"));
  p.setBrush(kTagline);
  p.drawPath(tag);
}

}  // namespace

QImage PaintProductLogo() {
  QImage logo(kLogoWidth, kLogoHeight, QImage::Format_ARGB32_Premultiplied);
  if (logo.isNull()) return logo;
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  PaintCard(p);
  // The pin rises above the emblem: the content sits a little low to
  // balance it on the card.
  p.translate(0, 22);
  PaintEmblem(p);
  PaintName(p);
  p.end();
  return logo.convertToFormat(QImage::Format_ARGB32);
}
