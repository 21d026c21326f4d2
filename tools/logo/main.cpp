// quorvane-logo: writes the product logo as a PNG file. The build runs it to
// put "MELVOLogo.png" next to the viewer.
//
//   quorvane-logo FILE.png

#include "resources/logo_art.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quorvane-logo FILE.png\n", stderr);
    return 2;
  }
  // The lettering needs the font system, not a screen.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const QImage logo = PaintProductLogo();
  if (logo.isNull() || !logo.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "quorvane-logo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
