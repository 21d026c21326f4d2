#pragma once
// 2-D drawing: 32-bit ARGB bitmaps and drawing surfaces on them.
//
// Colours are 32-bit ARGB values. Opaque black 0xFF000000 is the transparent
// key of every layer bitmap, so drawing code uses 0xFF101010 for black.
// Every operation returns a Status and a surface remembers the last non-zero
// one; a failed call only leaves its part of the picture empty.

#include <cstdint>
#include <memory>

class QImage;
class QPainter;

namespace platform {

using Argb = uint32_t;

enum class Status : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
};

struct RectF {
  float X = 0, Y = 0, Width = 0, Height = 0;  // [px]
};

struct RectI {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // [px]
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

// A bitmap of 32-bit ARGB pixels. A bitmap that could not be made is not
// valid: every drawing on it or from it fails quietly.
class Bitmap {
public:
  Bitmap(int32_t width, int32_t height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  bool IsValid() const;
  int32_t Width() const;   // [px]
  int32_t Height() const;  // [px]

  // The colour of one pixel as straight (not premultiplied) ARGB; 0 outside.
  Argb Pixel(int32_t x, int32_t y) const;

  // The pixels for the window's repaint and for saving pictures.
  const QImage& Image() const;

private:
  friend class Surface;
  std::unique_ptr<QImage> image_;
};

// How a bitmap is drawn onto another.
enum class ColourKey {
  None,   // every pixel is drawn (identity colour matrix)
  Black,  // pixels whose red, green and blue are all 0 are skipped
};

// A drawing surface on a bitmap. One surface per bitmap at a time; a surface
// and its bitmap belong to one thread while it draws.
class Surface {
public:
  explicit Surface(Bitmap& target);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  Status FillRectangle(Argb colour, const RectF& rect);
  Status FillRectangleI(Argb colour, int32_t x, int32_t y, int32_t width, int32_t height);

  // Draws the source rectangle of a bitmap into the destination rectangle,
  // scaled when the sizes differ. With the black key, kept pixels replace the
  // destination's (layer pixels are opaque, so there is nothing to blend).
  Status DrawBitmap(const Bitmap& source, const RectF& destination, const RectF& sourceRect, ColourKey key);

  Status SetAntiAlias(bool on);
  Status SetHalfPixelOffset(bool on);

  // The last non-zero status of any call on this surface.
  Status LastStatus() const { return last_; }

private:
  Status Record(Status s);

  Bitmap& target_;
  std::unique_ptr<QPainter> painter_;
  Status last_ = Status::Ok;
  bool halfPixelOffset_ = false;
};

// The desktop's client rectangle (primary screen, without task bars). Read by
// the window's thread once with CaptureDesktopClientRect; worker threads get
// the captured value. The headless renderer sets it to its picture size.
void CaptureDesktopClientRect();
void SetDesktopClientRect(const RectI& rect);
RectI DesktopClientRect();

}  // namespace platform
