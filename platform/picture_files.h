#pragma once
// Pictures as file contents: a bitmap encoded as PNG, or placed on a PDF
// page. The bytes are returned, not written, so that the caller can put them
// in place without ever leaving a half-written file (see file_replace.h).

#include "platform/graphics.h"

#include <string>

namespace platform {

// The bitmap as PNG bytes; false when it cannot be encoded.
bool EncodePng(const Bitmap& bitmap, std::string& bytes);

// A one-page PDF holding the bitmap as large as fits inside 10 mm margins of
// an A4 page, turned to landscape when the picture is wider than high, with
// `title` (UTF-8) as the document title; false when it cannot be made.
bool EncodePdf(const Bitmap& bitmap, const std::string& title, std::string& bytes);

}  // namespace platform
