/*
 * Builds a modal box of fixed size, all of it in the constructor: the logo at the upper right,
 * four centred text blocks below it and an OK button. Positions pass through Units, so one pair of
 * factors scales the whole layout. The static text functions supply the labels and keep no state.
 * The widgets are children of the dialog, which deletes them.
 */
#include "app/about_dlg.h"

#include "resources/logo_art.h"

#include <cmath>

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#ifndef QUORVANE_VERSION
// Must be a string literal, because ProductText joins it to its neighbours at compile time.
#define QUORVANE_VERSION "?"
#endif

namespace {

// The box is laid out in dialog units of an 8-point dialog font: a
// horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the character height.
constexpr double kUnitX = 1.5;    // [px]
constexpr double kUnitY = 1.625;  // [px]

// Each value is rounded by itself, halves away from zero: Units(212, 7, 87, 26) gives x 318, y 11
// (from 11.375), width 131 (from 130.5) and height 42 (from 42.25).
QRect Units(int x, int y, int w, int h) {
  auto px = [](int units, double size) { return static_cast<int>(std::lround(units * size)); };
  return {px(x, kUnitX), px(y, kUnitY), px(w, kUnitX), px(h, kUnitY)};
}

QLabel* CentredText(QWidget* parent, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setGeometry(place);
  return label;
}

}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
  // A pop-up without a caption bar; OK and Esc close it.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Über MELVO-Kartix"));
  setModal(true);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(8);
  setFont(font);
  // Only the size of the rectangle counts: 316 by 185 units become 474 by 301 pixels.
  setFixedSize(Units(0, 0, 316, 185).size());

  const QRect picture = Units(212, 7, 87, 26);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setGeometry(picture);
  logo->setAlignment(Qt::AlignCenter);
  // Scaling keeps the proportions, so the picture may fill the label in one direction only; the
  // centred alignment shares out the rest.
  logo->setPixmap(
      QPixmap::fromImage(PaintProductLogo().scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

  CentredText(this, ProductText(), Units(7, 35, 302, 28))->setObjectName(QStringLiteral("product"));
  CentredText(this, AttributionText(), Units(7, 66, 302, 28))->setObjectName(QStringLiteral("attribution"));
  CentredText(this, LicenceText(), Units(7, 97, 302, 35))->setObjectName(QStringLiteral("licences"));
  CentredText(this, NoticeText(), Units(7, 141, 302, 20))->setObjectName(QStringLiteral("notice"));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setGeometry(Units(259, 164, 50, 14));
  ok->setDefault(true);
  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutDlg::ProductText() {
  return QStringLiteral("MELVO-Kartix \n Projekt quorvane, Version " QUORVANE_VERSION " \n Kartendaten: OpenStreetMap");
}

QString AboutDlg::AttributionText() {
  return QStringLiteral(
      "© OpenStreetMap-Mitwirkende, ODbL \n"
      " Kartendaten unter der Open Database License 1.0 \n"
      " https://www.openstreetmap.org/copyright");
}

QString AboutDlg::LicenceText() {
  return QStringLiteral(
      "Benutzeroberfläche und Grafik: Qt 6 (GNU LGPL v3) \n"
      " Kartenimport: libosmium und protozero (Boost Software License 1.0) \n"
      " zlib (zlib-Lizenz), bzip2 (BSD-artige Lizenz), Expat (MIT-Lizenz) \n"
      " Schriften: Liberation und Carlito (SIL Open Font License 1.1)");
}

QString AboutDlg::NoticeText() {
  // QT_VERSION_STR is the version of the Qt headers at build time, not of the library loaded at
  // run time.
  return QStringLiteral("Gebaut mit Qt " QT_VERSION_STR " \n Bereitgestellt ohne Gewähr");
}
