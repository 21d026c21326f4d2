#pragma once
// Our own product logo, shown with the progress bar while a map set loads:
// a folded map sheet with a vehicle track and a position pin beside the name
// "MELVO-Kartix", on a light card with a soft shadow. Painted here rather
// than shipped as a file, so the picture stays editable as code; the build
// writes it as "MELVOLogo.png" next to the viewer (tools/logo).
//
// The viewer scales the file to 1304 x 673 px, so that is the size painted.
// Everything outside the card is transparent.

#include <QImage>

inline constexpr int kLogoWidth = 1304;  // [px]
inline constexpr int kLogoHeight = 673;  // [px]

// The logo at kLogoWidth x kLogoHeight, 32-bit ARGB. Needs a
// QGuiApplication for the lettering.
QImage PaintProductLogo();
