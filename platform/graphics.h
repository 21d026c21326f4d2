#pragma once
// 2-D drawing: 32-bit ARGB bitmaps and drawing surfaces on them.
//
// Colours are 32-bit ARGB values. Opaque black 0xFF000000 is the transparent
// key of every layer bitmap, so drawing code uses 0xFF101010 for black.
// Every operation returns a Status and a surface remembers the last non-zero
// one; a failed call only leaves its part of the picture empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QPainterPath;
class QRectF;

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

struct PointF {
  float X = 0, Y = 0;  // [px]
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
  friend std::unique_ptr<Bitmap> LoadBitmapFile(const std::string& path);
  Bitmap() = default;
  std::unique_ptr<QImage> image_;
  bool pristine_ = false;  // zeroed memory no surface has drawn on yet
};

// Reads a picture file (PNG and the other formats the toolkit reads) into a
// bitmap; null when the file is missing, unreadable or not a picture.
std::unique_ptr<Bitmap> LoadBitmapFile(const std::string& path);

// Pens: a colour and a width in pixels, with flat caps and mitred joins.
// A width below 1 draws a line one pixel wide. Dash lengths are multiples of
// the width: dash 3 on 1 off, dot 1 on 1 off, dash-dot 3-1-1-1.
enum class DashStyle { Solid, Dash, Dot, DashDot };

struct Pen {
  Argb Colour = 0xFF101010;
  float Width = 1.0f;  // [px]
  DashStyle Dash = DashStyle::Solid;
};

enum class FontStyle { Regular, Bold, Italic, BoldItalic };

// A font made by family name and size in points. A family the system lacks
// is replaced by the generic sans-serif family, so a font is normally valid;
// it is not when no usable font can be had at all (the caller then tries its
// own substitutes) or the size is not positive. Points are taken at 96 dpi
// (1 pt = 4/3 px) whatever the screen. Each thread uses its own fonts.
class Font {
public:
  Font(const std::string& family, float sizePoints, FontStyle style = FontStyle::Regular);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool IsValid() const;
  float SizePoints() const;
  std::string Family() const;  // the family asked for

  // Underlines the text drawn with the font, outlines included.
  void SetUnderline(bool on);

private:
  friend class Surface;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

enum class TextAlign { Near, Center, Far };

enum class FillMode { Alternate, Winding };

struct StringFormat {
  TextAlign Align = TextAlign::Near;      // horizontal
  TextAlign LineAlign = TextAlign::Near;  // vertical
};

enum class SmoothingMode { Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, AntiAlias = 4 };

enum class TextRenderingHint {
  SystemDefault = 0,
  SingleBitPerPixelGridFit = 1,
  SingleBitPerPixel = 2,
  AntiAliasGridFit = 3,
  AntiAlias = 4,
  ClearTypeGridFit = 5,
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

  // Same-size copies with the black key (as DrawBitmap), one after the
  // other: each source part goes to the same place shifted by (Dx, Dy). The
  // rows of a large composition are shared out between two threads; every
  // row still takes the copies in their order, so the pixels are those of
  // the copies made one by one.
  struct KeyedCopy {
    const Bitmap* Source = nullptr;
    RectI Part;
    int32_t Dx = 0, Dy = 0;
  };
  Status DrawBitmapsKeyed(const std::vector<KeyedCopy>& copies);

  Status SetAntiAlias(bool on);
  Status SetHalfPixelOffset(bool on);
  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const;
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const;

  // Anti-aliasing is off until switched on here or by the smoothing mode
  // (HighQuality, AntiAlias). Without the half-pixel offset integer
  // coordinates are pixel centres for lines and text; with it they are pixel
  // corners. Fills and bitmaps always treat integer coordinates as corners,
  // so an integer rectangle covers exactly its pixels in either mode.
  // The text hint decides anti-aliasing of text alone: SingleBitPerPixel*
  // aliased, every other hint grey-level anti-aliased (no sub-pixel colours).

  // An open polyline through count points (count >= 2), in world units of
  // the surface; nothing is filled. Solid lines are drawn segment by segment,
  // so at a bend the outer corner is notched instead of mitred (invisible at
  // the map's widths); dashed lines are stroked as one polyline so the
  // pattern runs on across the points.
  Status DrawLines(const Pen& pen, const PointF* points, int32_t count);

  // A filled ellipse in the bounding rectangle, on the grid of lines (pixel
  // centres on integers unless the half-pixel offset is on), so a circle
  // centred on a line's point sits centred on the line. Without
  // anti-aliasing a pixel is filled when its centre lies inside the ellipse;
  // that case is drawn by a span loop of our own, the fast path for
  // thousands of markers. The fill replaces pixels like FillRectangle.
  Status FillEllipse(Argb colour, const RectF& bounds);

  // A filled polygon through count points (count >= 3), closed from the last
  // point to the first, on the grid of lines like FillEllipse, without an
  // outline. Alternate fills by the even-odd rule, Winding by the non-zero
  // one. A fully transparent colour leaves the pixels; an opaque fill
  // replaces them. Coordinates are expected within a few million pixels of
  // the surface (clip before).
  Status FillPolygon(Argb colour, const PointF* points, int32_t count, FillMode mode);

  // A text as glyph outlines: laid out like DrawString, its outline stroked
  // with the pen and its inside filled with the fill colour. The outlines of
  // a text are kept per surface, so drawing the same text again costs only
  // the stroke and the fill.
  Status DrawStringOutline(const std::u16string& text, const Font& font, const RectF& layout,
                           const StringFormat& format, const Pen& pen, Argb fill);

  // The bounds of the glyph outlines that DrawStringOutline would draw for
  // the same arguments (without the pen's width); an empty box at the layout
  // origin when the text has no outline.
  Status MeasureStringOutline(const std::u16string& text, const Font& font, const RectF& layout,
                              const StringFormat& format, RectF& bounds);

  // A box that lies within the bounds MeasureStringOutline gives for the
  // same arguments, made from the boxes of the laid-out glyphs (each glyph's
  // kept per surface) without building the text's outline: a cheap first
  // test of whether a text's room is taken. False when no such box is known
  // (several lines, a turned transform, nothing visible); then only the
  // full measure can tell.
  bool InnerStringOutlineBounds(const std::u16string& text, const Font& font, const RectF& layout,
                                const StringFormat& format, RectF& inner);

  // The box a text takes with the font. An empty layout rectangle (width and
  // height 0) means unlimited room around its origin, which the alignments
  // place the text around (centre/centre centres it on the point). The box is
  // tight: the widest line's advance by the line spacing times the lines,
  // without the little padding at both ends that the original library adds.
  // Lines break at CR, LF and CR LF only; there is no word wrapping, and
  // text is not clipped to the layout rectangle.
  Status MeasureString(const std::u16string& text, const Font& font, const RectF& layout, const StringFormat& format,
                       RectF& box);
  Status DrawString(const std::u16string& text, const Font& font, const RectF& layout, const StringFormat& format,
                    Argb colour);

  // World transform; prepended like the drawing library's default order, so
  // a translate followed by a rotate rotates about the translated origin.
  // Positive degrees turn clockwise on screen. Lines, fills and text go
  // through it; bitmaps are placed in device pixels without it.
  Status TranslateTransform(float dx, float dy);  // [px]
  Status RotateTransform(float degrees);          // [deg]
  Status ResetTransform();

  // Clearing to a key without colour (opaque black), paid for by use: the
  // part the last drawing touched is filled with the key at once, and any
  // other part just before a later call first reaches it. Until then it holds
  // the key or the untouched zeros of a new bitmap, both without colour, so a
  // copy with the black key treats it alike. Reading single pixels there may
  // give 0 instead of the key. A key with colour is filled whole at once.
  Status ClearDeferred(Argb key);

  // Holds every pixel that may have been written, or been anything but the
  // key, since the last ClearDeferred [device px]: outside it the pixels have
  // no colour. Before a first ClearDeferred: the whole bitmap, or nothing for
  // a new bitmap not drawn on yet.
  RectI Touched() const;

  // The parts of Touched() that may hold colour, finer than the one box: the
  // tiles (64 x 16 px) a drawing reached since the last ClearDeferred, within
  // that box, as rectangles that do not overlap, top to bottom. Inside them
  // the pixels are as after a full clear; outside them they have no colour.
  // Without deferred clearing the whole bitmap, or nothing for a new bitmap
  // not drawn on yet.
  void TouchedParts(std::vector<RectI>& parts) const;

  // The last non-zero status of any call on this surface.
  Status LastStatus() const { return last_; }

  // Counts the calls that may have written pixels (fills, bitmaps, lines,
  // ellipses, polygons, texts), whether they wrote any or not: while the
  // count stands still, the target's pixels are as they were.
  uint64_t Changes() const { return changes_; }

private:
  struct State;  // Qt-side state: world transform, current pen, scratch buffers
  enum class Grid : uint8_t { Unknown, Pixels, Centres, Device };

  Status Record(Status s);
  void NoteChange();
  RectI WholeTarget() const;
  // Before a call that may write inside the box (device pixels, a margin is
  // added): fills what is new to the known key area with the key and widens
  // the touched rectangle. Does nothing unless clearing is deferred.
  void Reach(const QRectF& device);
  void ReachWorld(const QRectF& user, double margin);                   // a box in world units plus a margin
  void ReachBox(double left, double top, double right, double bottom);  // device px, margin added
  // Each segment of a polyline by itself: a long diagonal road reaches far
  // fewer tiles than its box. False when the world transform turns.
  bool ReachSegments(const PointF* points, int32_t count, double margin);
  void SetAllTiles(uint8_t state);
  const QPainterPath& OutlineOf(const std::u16string& text, const Font& font, const RectF& layout,
                                const StringFormat& format, QPainterPath& scratch);
  void UseGrid(Grid grid);
  void ApplyAntiAlias(bool on);

  Bitmap& target_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<State> state_;
  Status last_ = Status::Ok;
  uint64_t changes_ = 0;
  bool deferred_ = false;  // ClearDeferred is in force; tiles_ and touched_ hold
  Argb key_ = 0;
  RectI touched_;  // see Touched()
  // Per tile, row by row, while clearing is deferred: kTileBare (no colour:
  // the key or the zeros of a new bitmap), kTileKeyed (the key), kTileTouched
  // (reached since the last clearing; holds the key wherever not drawn).
  std::vector<uint8_t> tiles_;
  int32_t tileColumns_ = 0;
  int32_t tileRows_ = 0;
  bool halfPixelOffset_ = false;
  SmoothingMode smoothing_ = SmoothingMode::Default;
  TextRenderingHint textHint_ = TextRenderingHint::SystemDefault;
};

// Writes the bitmap as a PNG file; false when it cannot be written.
bool SaveBitmapPng(const Bitmap& bitmap, const std::string& path);

// The desktop's client rectangle (primary screen, without task bars). Read by
// the window's thread once with CaptureDesktopClientRect; worker threads get
// the captured value. The headless renderer sets it to its picture size.
void CaptureDesktopClientRect();
void SetDesktopClientRect(const RectI& rect);
RectI DesktopClientRect();

}  // namespace platform
