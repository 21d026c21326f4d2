#include "platform/graphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace platform {
namespace {

// Premultiplied storage draws polygons and anti-aliased lines 2-3 times faster
// and stores opaque colours unchanged.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

QColor ToQColor(Argb c) { return QColor::fromRgba(c); }

// Copies one row, skipping pixels whose red, green and blue are all 0.
// Written without branches so the compiler can vectorise it.
void CopyRowKeyed(const uint32_t* __restrict src, uint32_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s = src[i];
    const uint32_t keep = 0u - static_cast<uint32_t>((s & 0x00FFFFFFu) != 0);
    dst[i] = (s & keep) | (dst[i] & ~keep);
  }
}

// Same-size keyed copy of source pixels (sx, sy, w, h) to (dx, dy), clipped
// to both images.
void BlitKeyed(const QImage& src, int32_t sx, int32_t sy, int32_t w, int32_t h, QImage& dst, int32_t dx, int32_t dy) {
  // Clip against the source.
  if (sx < 0) { w += sx; dx -= sx; sx = 0; }
  if (sy < 0) { h += sy; dy -= sy; sy = 0; }
  w = std::min(w, src.width() - sx);
  h = std::min(h, src.height() - sy);
  // Clip against the destination.
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = std::min(w, dst.width() - dx);
  h = std::min(h, dst.height() - dy);
  if (w <= 0 || h <= 0) return;

  for (int32_t row = 0; row < h; ++row) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(sy + row)) + sx;
    auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(dy + row)) + dx;
    CopyRowKeyed(s, d, w);
  }
}

std::mutex& DesktopMutex() {
  static std::mutex m;
  return m;
}

RectI& DesktopRect() {
  static RectI rect{0, 0, 800, 600};
  return rect;
}

}  // namespace

// ---- Bitmap ----

Bitmap::Bitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  auto image = std::unique_ptr<QImage>(new (std::nothrow) QImage(width, height, kFormat));
  if (image && !image->isNull()) image_ = std::move(image);
}

Bitmap::~Bitmap() = default;

bool Bitmap::IsValid() const { return image_ != nullptr; }
int32_t Bitmap::Width() const { return image_ ? image_->width() : 0; }
int32_t Bitmap::Height() const { return image_ ? image_->height() : 0; }

Argb Bitmap::Pixel(int32_t x, int32_t y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0;
  const auto* row = reinterpret_cast<const uint32_t*>(image_->constScanLine(y));
  return qUnpremultiply(row[x]);
}

const QImage& Bitmap::Image() const {
  static const QImage empty;
  return image_ ? *image_ : empty;
}

// ---- Surface ----

Surface::Surface(Bitmap& target) : target_(target) {
  if (target_.image_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(target_.image_.get())) {
      painter_.reset();
      last_ = Status::GenericError;
    }
  } else {
    last_ = Status::InvalidParameter;
  }
}

Surface::~Surface() {
  if (painter_) painter_->end();
}

Status Surface::Record(Status s) {
  if (s != Status::Ok) last_ = s;
  return s;
}

Status Surface::FillRectangle(Argb colour, const RectF& rect) {
  if (!painter_) return Record(Status::InvalidParameter);
  if (rect.Width < 0 || rect.Height < 0) return Record(Status::InvalidParameter);
  const auto mode = painter_->compositionMode();
  // Filling replaces pixels: a layer is cleared to its opaque black key this way.
  if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height), ToQColor(colour));
  painter_->setCompositionMode(mode);
  return Status::Ok;
}

Status Surface::FillRectangleI(Argb colour, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!painter_) return Record(Status::InvalidParameter);
  if (width < 0 || height < 0) return Record(Status::InvalidParameter);
  const auto mode = painter_->compositionMode();
  if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(QRect(x, y, width, height), ToQColor(colour));
  painter_->setCompositionMode(mode);
  return Status::Ok;
}

Status Surface::DrawBitmap(const Bitmap& source, const RectF& destination, const RectF& sourceRect, ColourKey key) {
  if (!painter_ || !source.image_ || &source == &target_) return Record(Status::InvalidParameter);
  if (destination.Width <= 0 || destination.Height <= 0 || sourceRect.Width <= 0 || sourceRect.Height <= 0) {
    return Record(Status::InvalidParameter);
  }
  if (key == ColourKey::None) {
    painter_->drawImage(QRectF(destination.X, destination.Y, destination.Width, destination.Height), *source.image_,
                        QRectF(sourceRect.X, sourceRect.Y, sourceRect.Width, sourceRect.Height));
    return Status::Ok;
  }

  const auto dx = static_cast<int32_t>(std::lround(destination.X));
  const auto dy = static_cast<int32_t>(std::lround(destination.Y));
  const auto dw = static_cast<int32_t>(std::lround(destination.Width));
  const auto dh = static_cast<int32_t>(std::lround(destination.Height));
  const auto sx = static_cast<int32_t>(std::lround(sourceRect.X));
  const auto sy = static_cast<int32_t>(std::lround(sourceRect.Y));
  const auto sw = static_cast<int32_t>(std::lround(sourceRect.Width));
  const auto sh = static_cast<int32_t>(std::lround(sourceRect.Height));
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return Record(Status::InvalidParameter);

  if (dw == sw && dh == sh) {
    BlitKeyed(*source.image_, sx, sy, sw, sh, *target_.image_, dx, dy);
    return Status::Ok;
  }
  // Scaled: nearest-neighbour copy first, so the key stays exact.
  const QImage scaled = source.image_->copy(sx, sy, sw, sh).scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (scaled.isNull()) return Record(Status::OutOfMemory);
  const QImage converted = scaled.format() == kFormat ? scaled : scaled.convertToFormat(kFormat);
  BlitKeyed(converted, 0, 0, dw, dh, *target_.image_, dx, dy);
  return Status::Ok;
}

Status Surface::SetAntiAlias(bool on) {
  if (!painter_) return Record(Status::InvalidParameter);
  painter_->setRenderHint(QPainter::Antialiasing, on);
  return Status::Ok;
}

Status Surface::SetHalfPixelOffset(bool on) {
  if (!painter_) return Record(Status::InvalidParameter);
  // The painter's own grid already puts pixel centres at .5, which is the
  // half-pixel mode; the line and text operations apply the flag.
  halfPixelOffset_ = on;
  return Status::Ok;
}

// ---- Desktop ----

void CaptureDesktopClientRect() {
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
  if (screen == nullptr) return;
  const QRect g = screen->availableGeometry();
  SetDesktopClientRect({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

void SetDesktopClientRect(const RectI& rect) {
  std::lock_guard<std::mutex> lock(DesktopMutex());
  DesktopRect() = rect;
}

RectI DesktopClientRect() {
  std::lock_guard<std::mutex> lock(DesktopMutex());
  return DesktopRect();
}

}  // namespace platform
