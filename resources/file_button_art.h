#pragma once
// The images of the two file buttons the window adds to the right end of its
// strip ("Öffnen" and "Exportieren"): 16 x 15 pixels, 24-bit, painted like
// the strip's own buttons (key colour for the face, no pure black).

#include <QImage>

enum class FileButtonArt { Open, Export };

QImage PaintFileButton(FileButtonArt which, bool hot);
