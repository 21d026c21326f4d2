// quorvane-logo: writes the product logo as a PNG file. The build runs it to
// put "MELVOLogo.png" next to the viewer.
//
//   quorvane-logo FILE.png
//   quorvane-logo --icon SIZE FILE.png   (the application icon, SIZE x SIZE)

#include "resources/logo_art.h"
#include "resources/toolbar_art.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const bool icon = argc == 4 && std::string(argv[1]) == "--icon";
  const int size = icon ? std::atoi(argv[2]) : 0;
  if ((argc != 2 && !icon) || (icon && (size < 16 || size > 1024))) {
    std::fputs("usage: quorvane-logo FILE.png\n       quorvane-logo --icon SIZE FILE.png\n", stderr);
    return 2;
  }
  // The lettering needs the font system, not a screen.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const char* file = argv[argc - 1];
  const QImage logo = icon ? PaintApplicationIcon(size) : PaintProductLogo();
  if (logo.isNull() || !logo.save(QString::fromLocal8Bit(file), "PNG")) {
    std::fprintf(stderr, "quorvane-logo: cannot write %s\n", file);
    return 1;
  }
  return 0;
}
