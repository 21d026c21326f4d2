#pragma once
// Our own pictures for the main window: the two 256 x 15 button strips
// (sixteen 16 x 15 images side by side, in image order) and the application
// icon. They are painted here rather than shipped as files, so the build
// needs no image tools and the pictures stay editable as code.
//
// Strip pixels that show the button face carry the key colour
// (red 0, green 255, blue 255); pure black is the mask colour and is not
// used for drawing.

#include <QImage>

inline constexpr int kButtonImageWidth = 16;   // [px]
inline constexpr int kButtonImageHeight = 15;  // [px]
inline constexpr int kButtonImageCount = 16;

// 24-bit strip of the sixteen button images; hot: the pointer-over state.
QImage PaintButtonStrip(bool hot);

// The application icon at the given edge length [px].
QImage PaintApplicationIcon(int size);
