#include "platform/graphics.h"
#include "platform/large_memory.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Premultiplied storage draws polygons and anti-aliased lines 2-3 times faster
// and stores opaque colours unchanged.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

QColor ToQColor(Argb c) { return QColor::fromRgba(c); }

// Bitmaps say 96 dpi, so fonts in points come out at 4/3 px a point on every
// screen and in every thread (Qt takes a paint device's dpi for fonts).
constexpr int kDotsPerMetre = 3780;  // 96 dpi
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The keyed copy of one row: pixels whose red, green and blue are all 0 are
// skipped. The fixed-length inner loop is what GCC vectorises at -O2: its
// default cost model there refuses loops that would need a scalar remainder,
// so the remainder is a loop of its own.
[[gnu::always_inline]] inline void KeyedRowLoop(const uint32_t* __restrict src, uint32_t* __restrict dst, int32_t n) {
  constexpr int32_t kBlock = 16;
  int32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (int32_t k = 0; k < kBlock; ++k) {
      const uint32_t s = src[i + k];
      dst[i + k] = (s & 0x00FFFFFFu) != 0 ? s : dst[i + k];
    }
  }
  for (; i < n; ++i) {
    const uint32_t s = src[i];
    if ((s & 0x00FFFFFFu) != 0) dst[i] = s;
  }
}

using RowCopy = void (*)(const uint32_t*, uint32_t*, int32_t);

void CopyRowKeyedBaseline(const uint32_t* __restrict src, uint32_t* __restrict dst, int32_t n) {
  KeyedRowLoop(src, dst, n);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loop in AVX encoding. Beyond the wider vectors it is immune to the
// state Qt's own AVX2 routines (fills, blends) leave in the upper register
// halves: after a fill by Qt, the SSE2 loop composed 24 layers in 38 ms
// instead of 14 ms. Chosen at run time rather than by an ifunc, whose
// resolver runs too early for ThreadSanitizer.
[[gnu::target("avx2")]] void CopyRowKeyedAvx2(const uint32_t* __restrict src, uint32_t* __restrict dst, int32_t n) {
  KeyedRowLoop(src, dst, n);
}

RowCopy PickRowCopy() { return __builtin_cpu_supports("avx2") ? CopyRowKeyedAvx2 : CopyRowKeyedBaseline; }
#else
RowCopy PickRowCopy() { return CopyRowKeyedBaseline; }
#endif

// Copies one row, skipping pixels whose red, green and blue are all 0.
void CopyRowKeyed(const uint32_t* src, uint32_t* dst, int32_t n) {
  static const RowCopy copy = PickRowCopy();
  copy(src, dst, n);
}

// A same-size copy of source pixels (sx, sy, w, h) to (dx, dy), clipped to
// both images. False when nothing is left.
struct CopyRect {
  int32_t sx, sy, w, h, dx, dy;
};

// Along one axis: moves a start before 0 up to 0, and the other side's
// start and the length with it.
void ClipStart(int32_t& start, int32_t& other, int32_t& length) {
  if (start >= 0) return;
  length += start;
  other -= start;
  start = 0;
}

bool ClipCopy(const QImage& src, const QImage& dst, CopyRect& r) {
  ClipStart(r.sx, r.dx, r.w);
  ClipStart(r.sy, r.dy, r.h);
  r.w = std::min(r.w, src.width() - r.sx);
  r.h = std::min(r.h, src.height() - r.sy);
  ClipStart(r.dx, r.sx, r.w);
  ClipStart(r.dy, r.sy, r.h);
  r.w = std::min(r.w, dst.width() - r.dx);
  r.h = std::min(r.h, dst.height() - r.dy);
  return r.w > 0 && r.h > 0;
}

// Same-size keyed copy of source pixels (sx, sy, w, h) to (dx, dy), clipped
// to both images.
void BlitKeyed(const QImage& src, int32_t sx, int32_t sy, int32_t w, int32_t h, QImage& dst, int32_t dx, int32_t dy) {
  CopyRect r{sx, sy, w, h, dx, dy};
  if (!ClipCopy(src, dst, r)) return;
  for (int32_t row = 0; row < r.h; ++row) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(r.sy + row)) + r.sx;
    auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(r.dy + row)) + r.dx;
    CopyRowKeyed(s, d, r.w);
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

bool Finite(float v) { return std::isfinite(v); }

// The box around points, all finite.
QRectF BoundsOf(const PointF* points, int32_t count) {
  float left = points[0].X, right = points[0].X, top = points[0].Y, bottom = points[0].Y;
  for (int32_t i = 1; i < count; ++i) {
    left = std::min(left, points[i].X);
    right = std::max(right, points[i].X);
    top = std::min(top, points[i].Y);
    bottom = std::max(bottom, points[i].Y);
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool IsEmpty(const RectI& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

RectI Hull(const RectI& a, const RectI& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RectI{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

// Writes a value into every pixel of the rectangle, which lies in the image.
void FillPixels(QImage& image, const RectI& r, uint32_t value) {
  if (IsEmpty(r)) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::fill(line + r.Left, line + r.Right, value);
  }
}

// FillPixels for the clearing after a frame: the touched parts of a layer's
// bitmap are megabytes, far beyond the caches, so stores that go straight to
// memory spare the processor reading every line before overwriting it.
void StreamPixels(QImage& image, const RectI& r, uint32_t value) {
#if defined(__SSE2__)
  if (IsEmpty(r)) return;
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    auto* p = reinterpret_cast<uint32_t*>(bits + stride * y) + r.Left;
    int32_t n = r.Right - r.Left;
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0) {
      *p++ = value;
      --n;
    }
    for (; n >= 4; n -= 4, p += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    while (n-- > 0) *p++ = value;
  }
  // Streamed stores are ordered only by a fence: other threads read these
  // pixels after the flag that hands the bitmap over.
  _mm_sfence();
#else
  FillPixels(image, r, value);
#endif
}

// Room around a primitive's box for anti-aliasing and rounding [device px].
constexpr double kReachMargin = 2.0;

// The tiles of deferred clearing: a row of 64 pixels is four cache lines.
constexpr int32_t kTileWidth = 64;
constexpr int32_t kTileHeight = 16;
constexpr uint8_t kTileBare = 0;
constexpr uint8_t kTileKeyed = 1;
constexpr uint8_t kTileTouched = 2;

// The pixels of the tiles [from, to) of a tile row, within the bitmap.
RectI TileRect(int32_t from, int32_t to, int32_t row, const RectI& whole) {
  return RectI{from * kTileWidth, row * kTileHeight, std::min(to * kTileWidth, whole.Right),
               std::min((row + 1) * kTileHeight, whole.Bottom)};
}

// Calls take(pixels, first tile) for each run of tiles in the state, row by
// row from the top, left to right.
template <class Tiles, class Take>
void ForEachTileRun(Tiles& tiles, int32_t columns, int32_t rows, const RectI& whole, uint8_t state, const Take& take) {
  for (int32_t row = 0; row < rows; ++row) {
    auto* line = tiles.data() + static_cast<size_t>(row) * static_cast<size_t>(columns);
    int32_t c = 0;
    while (c < columns) {
      if (line[c] != state) {
        ++c;
        continue;
      }
      const int32_t from = c;
      while (c < columns && line[c] == state) ++c;
      take(TileRect(from, c, row, whole), line + from);
    }
  }
}

// ---- Font faces ----

// What a family name asked for resolves to on this system.
struct Face {
  QString family;            // installed family; empty when no font can be had
  double lineSpacingEm = 0;  // the original library's line spacing [em]; 0 when unknown
};

// The line spacing the original library uses: the font's horizontal header
// ascender + descender + line gap. Qt's own line spacing adds the line gap to
// the OS/2 table's larger winAscent and winDescent, which for Carlito
// (Calibri's stand-in) comes to a fifth more than the original's.
double HeaderLineSpacingEm(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid() || raw.unitsPerEm() <= 0) return 0;
  const QByteArray hhea = raw.fontTable("hhea");
  if (hhea.size() < 10) return 0;
  const auto s16 = [&hhea](int at) {
    return static_cast<int16_t>((static_cast<uint8_t>(hhea[at]) << 8) | static_cast<uint8_t>(hhea[at + 1]));
  };
  const int ascender = s16(4), descender = s16(6), lineGap = s16(8);
  const double em = ascender - descender + lineGap;
  return em > 0 ? em / raw.unitsPerEm() : 0;
}

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Resolves a family name once per name and style, under a lock, so worker
// threads agree on the face and fontconfig is asked only once. Calibri, Arial
// and Courier New come back as their metric-compatible stand-ins through
// fontconfig's aliases; a family without one becomes the sans-serif default.
Face LookUpFace(const std::string& asked, bool bold, bool italic) {
  static std::mutex mutex;
  static std::map<std::string, Face> faces;
  const std::string key = asked + (bold ? "\nb" : "\n") + (italic ? "i" : "");
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = faces.find(key); it != faces.end()) return it->second;

  Face face;
  // Without a QGuiApplication there is no font database yet; that answer is
  // not kept.
  if (!HaveGuiApplication()) return face;
  {
    QFont probe(QString::fromUtf8(asked.data(), static_cast<qsizetype>(asked.size())));
    probe.setStyleHint(QFont::SansSerif);
    probe.setBold(bold);
    probe.setItalic(italic);
    QString family = QFontInfo(probe).family();
    if (!QFontDatabase::hasFamily(family)) {
      QFont generic;
      generic.setStyleHint(QFont::SansSerif);
      generic.setFamilies({QStringLiteral("sans-serif")});
      family = QFontInfo(generic).family();
    }
    if (QFontDatabase::hasFamily(family)) {
      QFont resolved(family);
      resolved.setBold(bold);
      resolved.setItalic(italic);
      face.family = family;
      face.lineSpacingEm = HeaderLineSpacingEm(resolved);
      // HarfBuzz makes its record of the default language on the first
      // shaping in the process, lock-free. Shaping once here, under the
      // lock every thread takes before its first text, orders that before
      // any worker's text (ThreadSanitizer cannot see HarfBuzz's atomics).
      static bool shaped = false;
      if (!shaped) {
        QFontMetricsF(resolved).horizontalAdvance(QStringLiteral("Hg"));
        shaped = true;
      }
    }
  }
  faces.emplace(key, face);
  return face;
}

// ---- Text layout ----

struct TextLine {
  QString text;
  QPointF baseline;  // start of the line on its baseline [px]
};

struct TextBlock {
  std::vector<TextLine> lines;
  RectF box;
};

// Splits at CR LF, CR and LF, as the original library breaks lines.
std::vector<QString> SplitLines(const std::u16string& text) {
  std::vector<QString> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(reinterpret_cast<const QChar*>(text.data() + start), static_cast<qsizetype>(i - start));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (text.empty()) lines.clear();
  return lines;
}

double AlignFactor(TextAlign a) {
  switch (a) {
    case TextAlign::Near: return 0.0;
    case TextAlign::Center: return 0.5;
    case TextAlign::Far: return 1.0;
  }
  return 0.0;
}

bool ValidFormat(const StringFormat& f) {
  const auto ok = [](TextAlign a) { return a == TextAlign::Near || a == TextAlign::Center || a == TextAlign::Far; };
  return ok(f.Align) && ok(f.LineAlign);
}

bool ValidRect(const RectF& r) {
  return Finite(r.X) && Finite(r.Y) && Finite(r.Width) && Finite(r.Height) && r.Width >= 0 && r.Height >= 0;
}

}  // namespace

// ---- Font ----

struct Font::Impl {
  std::string family;        // as asked for
  float sizePoints = 0;      // [pt]
  QFont font;                // the resolved face at that size
  double lineSpacingEm = 0;  // [em]; 0: take Qt's
  bool valid = false;
};

Font::Font(const std::string& family, float sizePoints, FontStyle style) {
  try {
    auto impl = std::make_unique<Impl>();
    impl->family = family;
    impl->sizePoints = sizePoints;
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldItalic;
    if (std::isfinite(sizePoints) && sizePoints > 0) {
      const Face face = LookUpFace(family, bold, italic);
      if (!face.family.isEmpty()) {
        impl->font = QFont(face.family);
        impl->font.setPointSizeF(sizePoints);
        impl->font.setBold(bold);
        impl->font.setItalic(italic);
        impl->lineSpacingEm = face.lineSpacingEm;
        impl->valid = true;
      }
    }
    impl_ = std::move(impl);
  } catch (...) {
    impl_.reset();  // out of memory: the font is not valid
  }
}

Font::~Font() = default;

bool Font::IsValid() const { return impl_ && impl_->valid; }
float Font::SizePoints() const { return impl_ ? impl_->sizePoints : 0.0f; }
void Font::SetUnderline(bool on) {
  if (impl_) impl_->font.setUnderline(on);
}
std::string Font::Family() const { return impl_ ? impl_->family : std::string(); }

// ---- Bitmap ----

namespace {

// A bitmap's pixel block and how it was taken.
struct PixelBlock {
  void* Pixels = nullptr;
  size_t Bytes = 0;
  bool Large = false;
};

constexpr size_t kLargeBitmapBytes = size_t{1} << 20;

void FreePixels(void* info) {
  auto* block = static_cast<PixelBlock*>(info);
  if (block->Large) {
    FreeLarge(block->Pixels, block->Bytes);
  } else {
    std::free(block->Pixels);
  }
  delete block;
}

}  // namespace

// The pixels come zeroed and untouched, so a bitmap costs memory only where it
// is drawn; large ones mapped apart from the heap, so they go back to the
// system whole when freed.
Bitmap::Bitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > (INT32_MAX / 4)) return;
  const qsizetype bytesPerLine = static_cast<qsizetype>(width) * 4;
  auto* block = new (std::nothrow) PixelBlock;
  if (block == nullptr) return;
  block->Bytes = static_cast<size_t>(height) * static_cast<size_t>(bytesPerLine);
  block->Large = block->Bytes >= kLargeBitmapBytes;
  block->Pixels = block->Large ? AllocateLarge(block->Bytes)
                               : std::calloc(static_cast<size_t>(height), static_cast<size_t>(bytesPerLine));
  if (block->Pixels == nullptr) {
    delete block;
    return;
  }
  auto image = std::unique_ptr<QImage>(new (std::nothrow) QImage(static_cast<uchar*>(block->Pixels), width, height,
                                                                 bytesPerLine, kFormat, &FreePixels, block));
  if (!image || image->isNull()) {
    // Only an image that holds the block hands it to FreePixels.
    image.reset();
    FreePixels(block);
    return;
  }
  image->setDotsPerMeterX(kDotsPerMetre);
  image->setDotsPerMeterY(kDotsPerMetre);
  image_ = std::move(image);
  pristine_ = true;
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

std::unique_ptr<Bitmap> LoadBitmapFile(const std::string& path) {
  if (path.empty()) return nullptr;
  try {
    QImageReader reader(QString::fromStdString(path));
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto bitmap = std::unique_ptr<Bitmap>(new Bitmap);
    bitmap->image_ = std::make_unique<QImage>(image.convertToFormat(kFormat));
    if (bitmap->image_->isNull()) return nullptr;
    bitmap->image_->setDotsPerMeterX(kDotsPerMetre);
    bitmap->image_->setDotsPerMeterY(kDotsPerMetre);
    return bitmap;
  } catch (...) {
    return nullptr;
  }
}

// ---- Surface ----

struct Surface::State {
  QTransform world;           // the caller's world transform
  Grid grid = Grid::Unknown;  // what the painter's transform holds now
  bool penSet = false;        // the painter holds the pen below
  Pen pen;
  std::vector<QLineF> segments;  // scratch for solid polylines
  std::vector<QPointF> points;   // scratch for dashed polylines
  // Glyph outlines of texts laid out at the origin, for one font and format.
  QString outlineKey;
  std::unordered_map<std::u16string, QPainterPath> outlines;
  // Per font: whether its own face's glyphs are outlines at all, and the
  // bounds of single glyph outlines at the origin.
  struct GlyphBoxes {
    bool usable = false;
    std::unordered_map<quint32, QRectF> boxes;
  };
  std::unordered_map<QString, GlyphBoxes> glyphBoxes;
  size_t glyphBoxCount = 0;
};

Surface::Surface(Bitmap& target) : target_(target) {
  if (!target_.image_) {
    last_ = Status::InvalidParameter;
    return;
  }
  state_.reset(new (std::nothrow) State);
  auto painter = std::unique_ptr<QPainter>(new (std::nothrow) QPainter);
  if (!state_ || !painter) {
    last_ = Status::OutOfMemory;
    return;
  }
  if (!painter->begin(target_.image_.get())) {
    last_ = Status::GenericError;
    return;
  }
  painter_ = std::move(painter);
  ApplyAntiAlias(false);
}

Surface::~Surface() {
  if (painter_) painter_->end();
}

Status Surface::Record(Status s) {
  if (s != Status::Ok) last_ = s;
  return s;
}

void Surface::NoteChange() {
  ++changes_;
  target_.pristine_ = false;
}

RectI Surface::WholeTarget() const {
  return target_.image_ ? RectI{0, 0, target_.image_->width(), target_.image_->height()} : RectI{};
}

Status Surface::ClearDeferred(Argb key) {
  const bool pristine = target_.pristine_;
  NoteChange();
  if (!painter_) return Record(Status::InvalidParameter);
  QImage& image = *target_.image_;
  const RectI whole = WholeTarget();
  const uint32_t value = qPremultiply(key);
  if ((key & 0x00FFFFFFu) != 0) {
    // Untouched memory only stands in for a key without colour: anything
    // else is filled at once.
    FillPixels(image, whole, value);
    deferred_ = false;
    return Status::Ok;
  }
  if (!deferred_ || key != key_) {
    // What the bitmap holds is not known, unless nothing ever drew on it.
    tileColumns_ = (whole.Right + kTileWidth - 1) / kTileWidth;
    tileRows_ = (whole.Bottom + kTileHeight - 1) / kTileHeight;
    SetAllTiles(pristine ? kTileBare : kTileTouched);
    touched_ = pristine ? RectI{} : whole;
    deferred_ = true;
    key_ = key;
  }
  ForEachTileRun(tiles_, tileColumns_, tileRows_, whole, kTileTouched, [&](const RectI& run, uint8_t* first) {
    StreamPixels(image, run, value);
    std::fill(first, first + (run.Right - run.Left + kTileWidth - 1) / kTileWidth, kTileKeyed);
  });
  touched_ = RectI{};
  return Status::Ok;
}

void Surface::SetAllTiles(uint8_t state) {
  tiles_.assign(static_cast<size_t>(tileColumns_) * static_cast<size_t>(tileRows_), state);
}

RectI Surface::Touched() const {
  if (!target_.image_) return RectI{};
  if (!deferred_) return target_.pristine_ ? RectI{} : WholeTarget();
  return touched_;
}

void Surface::TouchedParts(std::vector<RectI>& parts) const {
  parts.clear();
  if (!target_.image_) return;
  const RectI whole = WholeTarget();
  if (!deferred_) {
    if (!target_.pristine_ && !IsEmpty(whole)) parts.push_back(whole);
    return;
  }
  // A run that repeats one of the row above extends its rectangle, so a
  // layer drawn all over gives a few tall parts instead of one per row.
  std::vector<size_t> open, next;  // parts ending at the row's top, and at its bottom; left to right
  size_t o = 0;
  int32_t rowTop = -1;
  ForEachTileRun(tiles_, tileColumns_, tileRows_, whole, kTileTouched, [&](const RectI& run, const uint8_t* /*first*/) {
    if (run.Top != rowTop) {
      open.swap(next);
      next.clear();
      o = 0;
      rowTop = run.Top;
    }
    while (o < open.size() && parts[open[o]].Left < run.Left) ++o;
    if (o < open.size()) {
      RectI& above = parts[open[o]];
      if (above.Left == run.Left && above.Right == run.Right && above.Bottom == run.Top) {
        above.Bottom = run.Bottom;
        next.push_back(open[o++]);
        return;
      }
    }
    next.push_back(parts.size());
    parts.push_back(run);
  });
  // Tiles reach past the drawings' box at its edges.
  size_t kept = 0;
  for (const RectI& p : parts) {
    const RectI c{std::max(p.Left, touched_.Left), std::max(p.Top, touched_.Top), std::min(p.Right, touched_.Right),
                  std::min(p.Bottom, touched_.Bottom)};
    if (!IsEmpty(c)) parts[kept++] = c;
  }
  parts.resize(kept);
}

void Surface::Reach(const QRectF& device) {
  if (!deferred_) return;
  const QRectF box = device.normalized();
  ReachBox(box.left(), box.top(), box.right(), box.bottom());
}

void Surface::ReachBox(double left, double top, double right, double bottom) {
  const RectI whole = WholeTarget();
  RectI r = whole;
  left -= kReachMargin;
  top -= kReachMargin;
  right += kReachMargin;
  bottom += kReachMargin;
  if (std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom)) {
    const auto w = static_cast<double>(whole.Right), h = static_cast<double>(whole.Bottom);
    r.Left = static_cast<int32_t>(std::clamp(std::floor(left), 0.0, w));
    r.Top = static_cast<int32_t>(std::clamp(std::floor(top), 0.0, h));
    r.Right = static_cast<int32_t>(std::clamp(std::ceil(right), 0.0, w));
    r.Bottom = static_cast<int32_t>(std::clamp(std::ceil(bottom), 0.0, h));
  }
  if (IsEmpty(r)) return;
  touched_ = Hull(touched_, r);
  // Tiles new to the drawing are filled with the key before anything is
  // drawn there, so blending sees the key as it would after a full clear.
  QImage& image = *target_.image_;
  const uint32_t value = qPremultiply(key_);
  const int32_t c0 = r.Left / kTileWidth, c1 = (r.Right - 1) / kTileWidth;
  for (int32_t row = r.Top / kTileHeight; row <= (r.Bottom - 1) / kTileHeight; ++row) {
    uint8_t* line = tiles_.data() + static_cast<size_t>(row) * static_cast<size_t>(tileColumns_);
    int32_t c = c0;
    while (c <= c1) {
      if (line[c] != kTileBare) {
        line[c] = kTileTouched;
        ++c;
        continue;
      }
      const int32_t from = c;
      while (c <= c1 && line[c] == kTileBare) line[c++] = kTileTouched;
      FillPixels(image, TileRect(from, c, row, whole), value);
    }
  }
}

bool Surface::ReachSegments(const PointF* points, int32_t count, double margin) {
  const QTransform& world = state_->world;
  if (world.type() > QTransform::TxScale) return false;
  const double sx = world.m11(), sy = world.m22(), dx = world.dx(), dy = world.dy();
  const double mx = margin * std::abs(sx), my = margin * std::abs(sy);
  // Short segments in a row share one box while it stays within about a
  // tile or two, so a street of many points costs a few reaches; a long
  // segment reaches piece by piece, so a diagonal marks a band of tiles.
  constexpr double kGroupWidth = 2.0 * kTileWidth, kGroupHeight = 2.0 * kTileHeight;
  double x0 = points[0].X * sx + dx, y0 = points[0].Y * sy + dy;
  double left = x0, top = y0, right = x0, bottom = y0;
  for (int32_t i = 1; i < count; ++i) {
    const double x1 = points[i].X * sx + dx, y1 = points[i].Y * sy + dy;
    const double l = std::min(left, x1), t = std::min(top, y1), r = std::max(right, x1), b = std::max(bottom, y1);
    if (r - l <= kGroupWidth && b - t <= kGroupHeight) {
      left = l;
      top = t;
      right = r;
      bottom = b;
    } else {
      ReachBox(left - mx, top - my, right + mx, bottom + my);
      const double pieces = std::min(
          std::ceil(std::max(std::abs(x1 - x0) / kGroupWidth, std::abs(y1 - y0) / kGroupHeight)), 4096.0);
      double px = x0, py = y0;
      for (double k = 1; k < pieces; ++k) {
        const double qx = x0 + (x1 - x0) * (k / pieces), qy = y0 + (y1 - y0) * (k / pieces);
        ReachBox(std::min(px, qx) - mx, std::min(py, qy) - my, std::max(px, qx) + mx, std::max(py, qy) + my);
        px = qx;
        py = qy;
      }
      left = std::min(px, x1);
      top = std::min(py, y1);
      right = std::max(px, x1);
      bottom = std::max(py, y1);
    }
    x0 = x1;
    y0 = y1;
  }
  ReachBox(left - mx, top - my, right + mx, bottom + my);
  return true;
}

void Surface::ReachWorld(const QRectF& user, double margin) {
  if (!deferred_) return;
  Reach(state_->world.mapRect(user.adjusted(-margin, -margin, margin, margin)));
}

// The painter's own grid has pixel centres at .5. Fills and bitmaps keep it
// (Qt rounds aliased rectangle edges, so a shifted integer rectangle would
// move a whole pixel); lines and text get the original library's default of
// centres on integers unless the half-pixel offset is on.
void Surface::UseGrid(Grid grid) {
  if (state_->grid == grid) return;
  switch (grid) {
    case Grid::Pixels: painter_->setTransform(state_->world); break;
    case Grid::Centres:
      painter_->setTransform(halfPixelOffset_ ? state_->world : state_->world * QTransform::fromTranslate(0.5, 0.5));
      break;
    case Grid::Device:
    case Grid::Unknown: painter_->resetTransform(); break;
  }
  state_->grid = grid;
}

void Surface::ApplyAntiAlias(bool on) { painter_->setRenderHint(QPainter::Antialiasing, on); }

Status Surface::FillRectangle(Argb colour, const RectF& rect) {
  NoteChange();
  if (!painter_) return Record(Status::InvalidParameter);
  if (!ValidRect(rect)) return Record(Status::InvalidParameter);
  ReachWorld(QRectF(rect.X, rect.Y, rect.Width, rect.Height), 0.0);
  UseGrid(Grid::Pixels);
  const auto mode = painter_->compositionMode();
  // Filling replaces pixels: a layer is cleared to its opaque black key this way.
  if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height), ToQColor(colour));
  painter_->setCompositionMode(mode);
  return Status::Ok;
}

Status Surface::FillRectangleI(Argb colour, int32_t x, int32_t y, int32_t width, int32_t height) {
  NoteChange();
  if (!painter_) return Record(Status::InvalidParameter);
  if (width < 0 || height < 0) return Record(Status::InvalidParameter);
  ReachWorld(QRectF(x, y, width, height), 0.0);
  UseGrid(Grid::Pixels);
  const auto mode = painter_->compositionMode();
  if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(QRect(x, y, width, height), ToQColor(colour));
  painter_->setCompositionMode(mode);
  return Status::Ok;
}

Status Surface::DrawBitmap(const Bitmap& source, const RectF& destination, const RectF& sourceRect, ColourKey key) {
  NoteChange();
  if (!painter_ || !source.image_ || &source == &target_) return Record(Status::InvalidParameter);
  if (destination.Width <= 0 || destination.Height <= 0 || sourceRect.Width <= 0 || sourceRect.Height <= 0) {
    return Record(Status::InvalidParameter);
  }
  if (key == ColourKey::None) {
    Reach(QRectF(destination.X, destination.Y, destination.Width, destination.Height));
    UseGrid(Grid::Device);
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
  Reach(QRectF(dx, dy, dw, dh));

  if (dw == sw && dh == sh) {
    BlitKeyed(*source.image_, sx, sy, sw, sh, *target_.image_, dx, dy);
    return Status::Ok;
  }
  // Scaled: nearest-neighbour copy first, so the key stays exact.
  const QImage scaled =
      source.image_->copy(sx, sy, sw, sh).scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (scaled.isNull()) return Record(Status::OutOfMemory);
  const QImage converted = scaled.format() == kFormat ? scaled : scaled.convertToFormat(kFormat);
  BlitKeyed(converted, 0, 0, dw, dh, *target_.image_, dx, dy);
  return Status::Ok;
}

Status Surface::DrawBitmapsKeyed(const std::vector<KeyedCopy>& copies) {
  NoteChange();
  if (!painter_) return Record(Status::InvalidParameter);
  QImage& target = *target_.image_;
  // Each copy clipped to both bitmaps, as BlitKeyed clips it.
  struct Job {
    const QImage* source;
    CopyRect r;
  };
  std::vector<Job> jobs;
  jobs.reserve(copies.size());
  bool invalid = false;
  for (const KeyedCopy& c : copies) {
    if (c.Source == nullptr || !c.Source->image_ || c.Source == &target_ || IsEmpty(c.Part)) {
      invalid = true;
      continue;
    }
    Job j{c.Source->image_.get(),
          {c.Part.Left, c.Part.Top, c.Part.Width(), c.Part.Height(), c.Part.Left + c.Dx, c.Part.Top + c.Dy}};
    Reach(QRectF(j.r.dx, j.r.dy, j.r.w, j.r.h));
    if (ClipCopy(*j.source, target, j.r)) jobs.push_back(j);
  }
  // Raw rows from here: no call on the target from two threads at once.
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  const auto copyRows = [&jobs, bits, stride](int32_t top, int32_t bottom) {
    for (const Job& j : jobs) {
      const uchar* const from = j.source->constBits();
      const qsizetype fromStride = j.source->bytesPerLine();
      for (int32_t y = std::max(j.r.dy, top); y < std::min(j.r.dy + j.r.h, bottom); ++y) {
        CopyRowKeyed(reinterpret_cast<const uint32_t*>(from + fromStride * (j.r.sy + y - j.r.dy)) + j.r.sx,
                     reinterpret_cast<uint32_t*>(bits + stride * y) + j.r.dx, j.r.w);
      }
    }
  };
  // The row that halves the pixels to copy.
  const int32_t height = target.height();
  std::vector<int64_t> perRow(static_cast<size_t>(height) + 1, 0);
  int64_t total = 0;
  for (const Job& j : jobs) {
    perRow[static_cast<size_t>(j.r.dy)] += j.r.w;
    perRow[static_cast<size_t>(j.r.dy) + static_cast<size_t>(j.r.h)] -= j.r.w;
    total += static_cast<int64_t>(j.r.w) * j.r.h;
  }
  // A thread of its own pays only for a composition of several full layers.
  constexpr int64_t kSharedPixels = int64_t{4} << 20;
  int32_t split = height;
  if (total >= kSharedPixels) {
    int64_t width = 0, done = 0;
    for (int32_t y = 0; y < height && 2 * done < total; ++y) {
      width += perRow[static_cast<size_t>(y)];
      done += width;
      split = y + 1;
    }
  }
  std::thread helper;
  if (split < height) {
    try {
      helper = std::thread(copyRows, split, height);
    } catch (const std::system_error&) {
      split = height;
    }
  }
  copyRows(0, split);
  if (helper.joinable()) helper.join();
  return invalid ? Record(Status::InvalidParameter) : Status::Ok;
}

Status Surface::SetAntiAlias(bool on) {
  if (!painter_) return Record(Status::InvalidParameter);
  smoothing_ = on ? SmoothingMode::AntiAlias : SmoothingMode::None;
  ApplyAntiAlias(on);
  return Status::Ok;
}

Status Surface::SetHalfPixelOffset(bool on) {
  if (!painter_) return Record(Status::InvalidParameter);
  if (halfPixelOffset_ != on) {
    halfPixelOffset_ = on;
    state_->grid = Grid::Unknown;
  }
  return Status::Ok;
}

Status Surface::SetSmoothingMode(SmoothingMode mode) {
  if (!painter_) return Record(Status::InvalidParameter);
  const auto value = static_cast<int>(mode);
  if (value < static_cast<int>(SmoothingMode::Default) || value > static_cast<int>(SmoothingMode::AntiAlias)) {
    return Record(Status::InvalidParameter);
  }
  smoothing_ = mode;
  ApplyAntiAlias(mode == SmoothingMode::HighQuality || mode == SmoothingMode::AntiAlias);
  return Status::Ok;
}

SmoothingMode Surface::GetSmoothingMode() const { return smoothing_; }

Status Surface::SetTextRenderingHint(TextRenderingHint hint) {
  if (!painter_) return Record(Status::InvalidParameter);
  const auto value = static_cast<int>(hint);
  if (value < static_cast<int>(TextRenderingHint::SystemDefault) ||
      value > static_cast<int>(TextRenderingHint::ClearTypeGridFit)) {
    return Record(Status::InvalidParameter);
  }
  textHint_ = hint;
  return Status::Ok;
}

TextRenderingHint Surface::GetTextRenderingHint() const { return textHint_; }

// ---- Lines ----

Status Surface::DrawLines(const Pen& pen, const PointF* points, int32_t count) {
  NoteChange();
  if (!painter_ || points == nullptr || count < 2) return Record(Status::InvalidParameter);
  if (!Finite(pen.Width) || pen.Width < 0) return Record(Status::InvalidParameter);
  const bool solid = pen.Dash == DashStyle::Solid;
  if (!solid && pen.Dash != DashStyle::Dash && pen.Dash != DashStyle::Dot && pen.Dash != DashStyle::DashDot) {
    return Record(Status::InvalidParameter);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i].X) || !Finite(points[i].Y)) return Record(Status::InvalidParameter);
  }
  if (deferred_) {
    // Flat caps reach half the width beyond a segment; mitres of the dashed
    // polyline up to the miter limit (10) times the width.
    const double width = std::max(static_cast<double>(pen.Width), 1.0);
    const double margin = (solid ? 0.5 : 10.0) * width + 1.0;
    if (!solid || !ReachSegments(points, count, margin)) ReachWorld(BoundsOf(points, count), margin);
  }
  try {
    UseGrid(Grid::Centres);
    State& st = *state_;
    if (!st.penSet || st.pen.Colour != pen.Colour || st.pen.Width != pen.Width || st.pen.Dash != pen.Dash) {
      // Below 1 px Qt would draw a fainter line; a cosmetic pen gives the
      // original's one-pixel line in the full colour.
      QPen qpen(ToQColor(pen.Colour), pen.Width < 1.0f ? 0.0 : static_cast<qreal>(pen.Width));
      qpen.setCapStyle(Qt::FlatCap);
      qpen.setJoinStyle(Qt::MiterJoin);
      qpen.setMiterLimit(10.0);  // the original library's default
      switch (pen.Dash) {
        case DashStyle::Dash: qpen.setDashPattern({3.0, 1.0}); break;
        case DashStyle::Dot: qpen.setDashPattern({1.0, 1.0}); break;
        case DashStyle::DashDot: qpen.setDashPattern({3.0, 1.0, 1.0, 1.0}); break;
        case DashStyle::Solid: break;
      }
      painter_->setPen(qpen);
      st.pen = pen;
      st.penSet = true;
    }
    if (solid) {
      // Segment arrays are several times faster to rasterise than a stroked
      // polyline; the price is the notch at bends (see the header).
      st.segments.resize(static_cast<size_t>(count - 1));
      for (int32_t i = 0; i + 1 < count; ++i) {
        st.segments[static_cast<size_t>(i)] = QLineF(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y);
      }
      painter_->drawLines(st.segments.data(), count - 1);
    } else {
      st.points.resize(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) st.points[static_cast<size_t>(i)] = QPointF(points[i].X, points[i].Y);
      painter_->drawPolyline(st.points.data(), count);
    }
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

// ---- Ellipses ----

Status Surface::FillEllipse(Argb colour, const RectF& bounds) {
  NoteChange();
  if (!painter_) return Record(Status::InvalidParameter);
  if (!ValidRect(bounds)) return Record(Status::InvalidParameter);
  if (bounds.Width == 0 || bounds.Height == 0) return Status::Ok;
  ReachWorld(QRectF(bounds.X, bounds.Y, bounds.Width, bounds.Height), 1.0);
  const bool smooth = smoothing_ == SmoothingMode::AntiAlias || smoothing_ == SmoothingMode::HighQuality;
  const QTransform& world = state_->world;
  if (!smooth && qAlpha(colour) == 255 && world.type() <= QTransform::TxTranslate) {
    // Row spans of the pixels whose centres lie inside, written directly.
    QImage& image = *target_.image_;
    const double centreShift = halfPixelOffset_ ? 0.5 : 0.0;  // user coordinate of pixel 0's centre
    const double rx = bounds.Width * 0.5, ry = bounds.Height * 0.5;
    const double cx = static_cast<double>(bounds.X) + rx + world.dx() - centreShift;  // in pixel indices
    const double cy = static_cast<double>(bounds.Y) + ry + world.dy() - centreShift;
    const double top = std::max(std::floor(cy - ry) + 1.0, 0.0);
    const double bottom = std::min(std::ceil(cy + ry) - 1.0, static_cast<double>(image.height() - 1));
    const uint32_t value = colour;  // opaque: premultiplied is the same
    for (double row = top; row <= bottom; row += 1.0) {
      const double d = (row - cy) / ry;
      const double q = 1.0 - d * d;
      if (q <= 0) continue;
      const double half = rx * std::sqrt(q);
      const double left = std::max(std::floor(cx - half) + 1.0, 0.0);
      const double right = std::min(std::ceil(cx + half) - 1.0, static_cast<double>(image.width() - 1));
      if (right < left) continue;
      auto* line = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(row)));
      std::fill(line + static_cast<int>(left), line + static_cast<int>(right) + 1, value);
    }
    return Status::Ok;
  }
  try {
    UseGrid(Grid::Centres);
    const auto mode = painter_->compositionMode();
    if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->setPen(Qt::NoPen);
    state_->penSet = false;
    painter_->setBrush(ToQColor(colour));
    painter_->drawEllipse(QRectF(bounds.X, bounds.Y, bounds.Width, bounds.Height));
    painter_->setBrush(Qt::NoBrush);
    painter_->setCompositionMode(mode);
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

// ---- Polygons ----

Status Surface::FillPolygon(Argb colour, const PointF* points, int32_t count, FillMode mode) {
  NoteChange();
  if (!painter_ || points == nullptr || count < 3) return Record(Status::InvalidParameter);
  if (mode != FillMode::Alternate && mode != FillMode::Winding) return Record(Status::InvalidParameter);
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i].X) || !Finite(points[i].Y)) return Record(Status::InvalidParameter);
  }
  if (qAlpha(colour) == 0) return Status::Ok;
  if (deferred_) ReachWorld(BoundsOf(points, count), 1.0);
  try {
    UseGrid(Grid::Centres);
    State& st = *state_;
    st.points.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) st.points[static_cast<size_t>(i)] = QPointF(points[i].X, points[i].Y);
    const auto composition = painter_->compositionMode();
    if (qAlpha(colour) == 255) painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->setPen(Qt::NoPen);
    st.penSet = false;
    painter_->setBrush(ToQColor(colour));
    painter_->drawPolygon(st.points.data(), count, mode == FillMode::Alternate ? Qt::OddEvenFill : Qt::WindingFill);
    painter_->setBrush(Qt::NoBrush);
    painter_->setCompositionMode(composition);
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

// ---- Text ----

namespace {

// The face as the text layout needs it.
struct FaceAtSize {
  const QFont& font;
  double sizePoints;     // [pt]
  double lineSpacingEm;  // [em]; 0: take Qt's
};

// Places the lines of a text for the font on a 96 dpi device.
TextBlock LayOutText(const std::u16string& text, const FaceAtSize& face, const QImage& device, const RectF& layout,
                     const StringFormat& format) {
  TextBlock block;
  const std::vector<QString> lines = SplitLines(text);
  const QFontMetricsF metrics(face.font, &device);
  const double ascent = metrics.ascent();
  double spacing = metrics.lineSpacing();
  if (face.lineSpacingEm > 0) {
    spacing = std::max(face.lineSpacingEm * face.sizePoints * kPixelsPerPoint, ascent + metrics.descent());
  }

  std::vector<double> widths;
  widths.reserve(lines.size());
  double boxWidth = 0;
  for (const QString& line : lines) {
    widths.push_back(metrics.horizontalAdvance(line));
    boxWidth = std::max(boxWidth, widths.back());
  }
  const double boxHeight = spacing * static_cast<double>(lines.size());

  // A zero extent on an axis means no limit there: the text is placed around
  // the layout origin on that axis.
  const double fx = AlignFactor(format.Align), fy = AlignFactor(format.LineAlign);
  const double left = layout.Width == 0 ? layout.X - boxWidth * fx : layout.X + (layout.Width - boxWidth) * fx;
  const double top = layout.Height == 0 ? layout.Y - boxHeight * fy : layout.Y + (layout.Height - boxHeight) * fy;

  block.lines.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const double x = left + (boxWidth - widths[i]) * fx;
    const double baseline = top + spacing * static_cast<double>(i) + ascent;
    block.lines.push_back({lines[i], QPointF(x, baseline)});
  }
  block.box = RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(boxWidth),
                    static_cast<float>(boxHeight)};
  return block;
}

}  // namespace

Status Surface::MeasureString(const std::u16string& text, const Font& font, const RectF& layout,
                              const StringFormat& format, RectF& box) {
  if (!painter_ || !font.IsValid() || !ValidRect(layout) || !ValidFormat(format)) {
    return Record(Status::InvalidParameter);
  }
  try {
    const Font::Impl& f = *font.impl_;
    box = LayOutText(text, {f.font, f.sizePoints, f.lineSpacingEm}, *target_.image_, layout, format).box;
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

Status Surface::DrawString(const std::u16string& text, const Font& font, const RectF& layout,
                           const StringFormat& format, Argb colour) {
  NoteChange();
  if (!painter_ || !font.IsValid() || !ValidRect(layout) || !ValidFormat(format)) {
    return Record(Status::InvalidParameter);
  }
  try {
    const Font::Impl& f = *font.impl_;
    const TextBlock block = LayOutText(text, {f.font, f.sizePoints, f.lineSpacingEm}, *target_.image_, layout, format);
    if (block.lines.empty()) return Status::Ok;
    // Glyphs may stand out of the laid-out box by their bearings and
    // accents; an em on every side holds them.
    ReachWorld(QRectF(block.box.X, block.box.Y, block.box.Width, block.box.Height),
               static_cast<double>(f.sizePoints) * kPixelsPerPoint + 1.0);
    UseGrid(Grid::Centres);
    // The text hint alone decides. Qt's raster engine smooths glyphs unless
    // the font says otherwise, whatever the painter's hints, and so does it
    // for glyphs it fills as outlines; the font's strategy is the switch.
    const bool smoothText = textHint_ != TextRenderingHint::SingleBitPerPixelGridFit &&
                            textHint_ != TextRenderingHint::SingleBitPerPixel;
    painter_->setRenderHint(QPainter::TextAntialiasing, smoothText);
    if (smoothText) {
      painter_->setFont(f.font);
    } else {
      QFont aliased = f.font;
      aliased.setStyleStrategy(QFont::NoAntialias);
      painter_->setFont(aliased);
    }
    painter_->setPen(ToQColor(colour));
    state_->penSet = false;
    for (const TextLine& line : block.lines) painter_->drawText(line.baseline, line.text);
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

// The glyph outlines of a text. Texts laid out in an empty rectangle are
// kept per surface at the origin (the caller translates them); any other
// layout is built into `scratch` for the one call.
const QPainterPath& Surface::OutlineOf(const std::u16string& text, const Font& font, const RectF& layout,
                                       const StringFormat& format, QPainterPath& scratch) {
  const Font::Impl& f = *font.impl_;
  State& st = *state_;
  auto build = [&](const RectF& at, QPainterPath& out) {
    const TextBlock block = LayOutText(text, {f.font, f.sizePoints, f.lineSpacingEm}, *target_.image_, at, format);
    for (const TextLine& line : block.lines) out.addText(line.baseline, f.font, line.text);
  };
  if (layout.Width != 0 || layout.Height != 0) {
    build(layout, scratch);
    return scratch;
  }
  const QString key = f.font.key() + QChar(u'|') + QString::number(static_cast<int>(format.Align)) +
                      QString::number(static_cast<int>(format.LineAlign));
  if (key != st.outlineKey || st.outlines.size() > 4096) {
    st.outlines.clear();
    st.outlineKey = key;
  }
  auto it = st.outlines.find(text);
  if (it == st.outlines.end()) {
    QPainterPath fresh;
    build(RectF{}, fresh);
    it = st.outlines.emplace(text, std::move(fresh)).first;
  }
  return it->second;
}

Status Surface::DrawStringOutline(const std::u16string& text, const Font& font, const RectF& layout,
                                  const StringFormat& format, const Pen& pen, Argb fill) {
  NoteChange();
  if (!painter_ || !font.IsValid() || !ValidRect(layout) || !ValidFormat(format)) {
    return Record(Status::InvalidParameter);
  }
  if (!Finite(pen.Width) || pen.Width < 0) return Record(Status::InvalidParameter);
  try {
    QPainterPath scratch;
    const QPainterPath& path = OutlineOf(text, font, layout, format, scratch);
    if (path.isEmpty()) return Status::Ok;
    const bool atOrigin = &path != &scratch;
    if (deferred_) {
      const QRectF box = atOrigin ? path.controlPointRect().translated(layout.X, layout.Y) : path.controlPointRect();
      ReachWorld(box, std::max(static_cast<double>(pen.Width), 1.0) + 1.0);
    }
    UseGrid(Grid::Centres);
    painter_->save();
    if (atOrigin) painter_->translate(layout.X, layout.Y);
    QPen outline(ToQColor(pen.Colour), pen.Width < 1.0f ? 0.0 : static_cast<qreal>(pen.Width));
    painter_->strokePath(path, outline);
    painter_->fillPath(path, ToQColor(fill));
    painter_->restore();
    state_->penSet = false;
    state_->grid = Grid::Unknown;
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

Status Surface::MeasureStringOutline(const std::u16string& text, const Font& font, const RectF& layout,
                                     const StringFormat& format, RectF& bounds) {
  bounds = RectF{layout.X, layout.Y, 0, 0};
  if (!painter_ || !font.IsValid() || !ValidRect(layout) || !ValidFormat(format)) {
    return Record(Status::InvalidParameter);
  }
  try {
    // Shares the outlines DrawStringOutline keeps, so measuring a text and
    // then drawing it builds its outline once.
    QPainterPath scratch;
    const QPainterPath& path = OutlineOf(text, font, layout, format, scratch);
    if (path.isEmpty()) return Status::Ok;
    const QRectF box = &path != &scratch ? path.boundingRect().translated(layout.X, layout.Y) : path.boundingRect();
    const QRectF mapped = state_->world.mapRect(box);
    bounds = RectF{static_cast<float>(mapped.x()), static_cast<float>(mapped.y()), static_cast<float>(mapped.width()),
                   static_cast<float>(mapped.height())};
  } catch (...) {
    return Record(Status::OutOfMemory);
  }
  return Status::Ok;
}

namespace {

// How far a glyph box made from a glyph's own outline may lie from the same
// glyph's box inside a text's outline: positions there are rounded to 1/64 px.
constexpr double kGlyphBoxSlack = 0.1;

}  // namespace

bool Surface::InnerStringOutlineBounds(const std::u16string& text, const Font& font, const RectF& layout,
                                       const StringFormat& format, RectF& inner) {
  inner = RectF{layout.X, layout.Y, 0, 0};
  if (!painter_ || !font.IsValid() || !ValidRect(layout) || !ValidFormat(format)) return false;
  State& st = *state_;
  if (st.world.type() > QTransform::TxScale) return false;
  if (text.empty() || text.find_first_of(u"\r\n") != std::u16string::npos) return false;
  try {
    const Font::Impl& f = *font.impl_;
    // Laid out as OutlineOf lays it out: at the origin, then moved, for an
    // empty layout rectangle.
    const bool atOrigin = layout.Width == 0 && layout.Height == 0;
    const TextBlock block = LayOutText(text, {f.font, f.sizePoints, f.lineSpacingEm}, *target_.image_,
                                       atOrigin ? RectF{} : layout, format);
    if (block.lines.size() != 1) return false;
    const TextLine& line = block.lines[0];
    // The glyphs and positions QPainterPath::addText takes: a layout of the
    // line in the font alone, in the line's own direction.
    QTextLayout shaped(line.text, f.font);
    QTextOption option = shaped.textOption();
    option.setTextDirection(line.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    shaped.setTextOption(option);
    shaped.beginLayout();
    const QTextLine laid = shaped.createLine();
    shaped.endLayout();
    if (!laid.isValid()) return false;
    const double dx = line.baseline.x() - laid.x() + (atOrigin ? layout.X : 0.0);
    const double dy = line.baseline.y() - (laid.y() + laid.ascent()) + (atOrigin ? layout.Y : 0.0);

    // Only glyphs of the font's own face, and only a face of outlines (a
    // font too small for a face has boxes drawn in its place); glyphs from
    // a fallback face send the text to the full measure.
    const QRawFont face = QRawFont::fromFont(f.font);
    if (st.glyphBoxCount > 65536 || st.glyphBoxes.size() > 64) {
      st.glyphBoxes.clear();
      st.glyphBoxCount = 0;
    }
    auto [kept, added] = st.glyphBoxes.try_emplace(f.font.key());
    State::GlyphBoxes& memo = kept->second;
    if (added) memo.usable = face.isValid() && !face.fontTable("head").isEmpty();
    if (!memo.usable) return false;
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const QGlyphRun& run : laid.glyphRuns()) {
      if (run.rawFont() != face) return false;
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        auto it = memo.boxes.find(glyphs[i]);
        if (it == memo.boxes.end()) {
          it = memo.boxes.emplace(glyphs[i], face.pathForGlyph(glyphs[i]).boundingRect()).first;
          ++st.glyphBoxCount;
        }
        const QRectF& box = it->second;
        if (box.width() <= 0 && box.height() <= 0) continue;  // no outline (a space)
        const double l = box.left() + positions[i].x(), t = box.top() + positions[i].y();
        const double r = box.right() + positions[i].x(), b = box.bottom() + positions[i].y();
        if (!any) {
          left = l, top = t, right = r, bottom = b;
          any = true;
        } else {
          left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
        }
      }
    }
    if (!any) return false;
    // Shrunk on every side by more than the rounding of glyph positions, so
    // that it stays within the outline's own bounds.
    left += dx + kGlyphBoxSlack, right += dx - kGlyphBoxSlack;
    top += dy + kGlyphBoxSlack, bottom += dy - kGlyphBoxSlack;
    if (!(left < right && top < bottom)) return false;
    const QRectF mapped = st.world.mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    inner = RectF{static_cast<float>(mapped.x()), static_cast<float>(mapped.y()), static_cast<float>(mapped.width()),
                  static_cast<float>(mapped.height())};
    return std::isfinite(inner.X) && std::isfinite(inner.Y) && std::isfinite(inner.Width) &&
           std::isfinite(inner.Height);
  } catch (...) {
    return false;
  }
}

// ---- World transform ----

Status Surface::TranslateTransform(float dx, float dy) {
  if (!painter_ || !Finite(dx) || !Finite(dy)) return Record(Status::InvalidParameter);
  state_->world.translate(dx, dy);  // QTransform prepends, like the original's default order
  state_->grid = Grid::Unknown;
  return Status::Ok;
}

Status Surface::RotateTransform(float degrees) {
  if (!painter_ || !Finite(degrees)) return Record(Status::InvalidParameter);
  // With y growing downwards Qt's positive angles turn clockwise on screen,
  // as the original's do.
  state_->world.rotate(degrees);
  state_->grid = Grid::Unknown;
  return Status::Ok;
}

Status Surface::ResetTransform() {
  if (!painter_) return Record(Status::InvalidParameter);
  state_->world.reset();
  state_->grid = Grid::Unknown;
  return Status::Ok;
}

bool SaveBitmapPng(const Bitmap& bitmap, const std::string& path) {
  if (!bitmap.IsValid() || path.empty()) return false;
  return bitmap.Image().save(QString::fromStdString(path), "PNG");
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
