// quorvane-manual: turns the German user manual into the help file
// "MELVOKartixHilfe.pdf". The build runs it, so text and program never drift
// apart: the button pictures come from the same painting code as the
// toolbar, the screenshots from the render tool drawing the sample.
//
//   quorvane-manual OUT.pdf SOURCE.html [IMAGE.png ...]
//
// SOURCE.html names the button pictures "knopf-N.png" (N = image index of
// the toolbar strip) and each IMAGE by its file name.

#include "resources/logo_art.h"
#include "resources/toolbar_art.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// One button picture, its face shown light grey as on a plain toolbar, at
// twice its size so it reads well on paper.
QImage ButtonPicture(const QImage& strip, int index) {
  QImage picture = strip.copy(index * kButtonImageWidth, 0, kButtonImageWidth, kButtonImageHeight)
                       .convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == qRgb(0, 255, 255)) picture.setPixel(x, y, qRgb(236, 236, 236));
  return picture.scaled(picture.width() * 2, picture.height() * 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: quorvane-manual OUT.pdf SOURCE.html [IMAGE.png ...]\n", stderr);
    return 2;
  }
  // Text layout needs the font system, not a screen.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);

  QFile source(QString::fromLocal8Bit(argv[2]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quorvane-manual: cannot read %s\n", argv[2]);
    return 1;
  }
  QTextDocument document;
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(10.5);
  document.setDefaultFont(font);

  const QImage strip = PaintButtonStrip(false);
  for (int i = 0; i < kButtonImageCount; ++i)
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("knopf-%1.png").arg(i)),
                         ButtonPicture(strip, i));
  document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")),
                       PaintProductLogo().scaledToWidth(360, Qt::SmoothTransformation));
  for (int i = 3; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    QImage image(path);
    if (image.isNull()) {
      std::fprintf(stderr, "quorvane-manual: cannot read %s\n", argv[i]);
      return 1;
    }
    document.addResource(QTextDocument::ImageResource, QUrl(QFileInfo(path).fileName()), image);
  }
  document.setHtml(QString::fromUtf8(source.readAll()));

  QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
  pdf.setTitle(QStringLiteral("MELVO-Kartix – Handbuch"));
  pdf.setCreator(QStringLiteral("quorvane-manual"));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
  pdf.setResolution(150);
  document.print(&pdf);
  if (!QFileInfo(QString::fromLocal8Bit(argv[1])).size()) {
    std::fprintf(stderr, "quorvane-manual: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
