#pragma once
// World coordinates, the 2:1 drawing area and the projection between them.
//
// Every pixel the engine draws goes through WorldToScreen, and every mouse
// position goes back through ScreenToWorld. The float/double/integer steps and
// their order are part of the contract: two layers drawn separately must put
// the same world point on the same pixel, so nothing here may be "simplified"
// into a different rounding.
//
// Pure arithmetic: no window system, no drawing library.

#include <cstdint>

// A world point. One unit is 10^-7 degree.
class COSMPoint64 {
public:
  COSMPoint64() = default;
  COSMPoint64(int64_t lon, int64_t lat) : Lon(lon), Lat(lat) {}
  COSMPoint64(const COSMPoint64&) = default;
  COSMPoint64& operator=(const COSMPoint64&) = default;
  virtual ~COSMPoint64() = default;

  bool operator==(const COSMPoint64&) const = default;

  int64_t Lon = 0;  // degrees × 10^7, -1,800,000,000 (180° W) .. 1,800,000,000 (180° E)
  int64_t Lat = 0;  // degrees × 10^7, -900,000,000 (90° S) .. 900,000,000 (90° N)
};

// A world rectangle. The member order is also the order in which a rectangle
// is passed around and copied member by member; keep it.
class COSMRect64 {
public:
  COSMRect64() = default;
  COSMRect64(int64_t minLat, int64_t minLon, int64_t maxLon, int64_t maxLat)
      : MinLat(minLat), MinLon(minLon), MaxLon(maxLon), MaxLat(maxLat) {}
  COSMRect64(const COSMRect64&) = default;
  COSMRect64& operator=(const COSMRect64&) = default;
  virtual ~COSMRect64() = default;

  bool operator==(const COSMRect64&) const = default;

  int64_t MinLat = 0;  // southern edge, degrees × 10^7
  int64_t MinLon = 0;  // western edge, degrees × 10^7
  int64_t MaxLon = 0;  // eastern edge, degrees × 10^7
  int64_t MaxLat = 0;  // northern edge, degrees × 10^7
};

// A rectangle with all four members 0 counts as "not set".
bool IsRectSet(const COSMRect64& rect);

// The whole earth: latitude ±900,000,000, longitude ±1,800,000,000 (1:2).
COSMRect64 DefaultWorldRect();

// The largest centred 2:1 rectangle inside the map area, in pixels. X and Y
// are its offset in the map area; the transforms read only Width and Height,
// because every layer bitmap starts at the area's top left corner.
struct DrawArea {
  float X = 0.0f;
  float Y = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
};

// Integer result of FitDrawArea, in pixels.
struct FittedArea {
  int Width = 0;
  int Height = 0;
  int X = 0;  // left margin inside the map area
  int Y = 0;  // top margin inside the map area
};

// An integer rectangle in window (client) pixels; right and bottom exclusive.
struct ClientRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

struct PixelPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

struct PixelPointF {
  float X = 0.0f;
  float Y = 0.0f;
};

// Fits the 2:1 drawing area centred into a map area of mapWidth × mapHeight
// pixels.
FittedArea FitDrawArea(int mapWidth, int mapHeight);

// World (lon, lat, in world units) to a pixel in the layer bitmap of `area`
// (x to the right, y downwards). `rect` is normally the engine's ViewRect.
// The view is stretched horizontally by 1/cos(centre latitude) when it spans
// less than 45° of latitude. Not clipped. An unset or degenerate rect, or an
// area of height 0, gives (0, 0).
PixelPointF WorldToScreen(const DrawArea& area, const COSMRect64& rect, double lon, double lat);

// WorldToScreen for many points of one view: the per-view steps are done
// once, the per-point steps for each point, with the same results.
class ScreenProjection {
public:
  ScreenProjection(const DrawArea& area, const COSMRect64& rect);
  PixelPointF Apply(double lon, double lat) const;

private:
  bool valid_ = false;
  int64_t minLat_ = 0, minLon_ = 0;    // 10^-7 degree
  int64_t latSpan_ = 1, lonSpan_ = 1;  // 10^-7 degree
  int64_t blockW_ = 0, blockH_ = 0;    // [px]
  int64_t marginX_ = 0;                // [px]
  int64_t areaH_ = 0;                  // [px]
};

// The view about the centre of `rect`, widened along one axis only, in which
// all of `rect` is drawn as large as a 2:1 drawing area allows. A view of
// another span ratio is drawn smaller than it could be (a wide one) or
// overhangs the area at the top and bottom (a narrow one), so a whole map
// set of another shape than the world's would show small or cut off. Rects
// without positive spans, or with an edge beyond ±2^60, come back as they
// are. The result is not held within the world.
COSMRect64 FitViewToDrawArea(const COSMRect64& rect);

// Pixel to world point. `sy` is measured upwards from the bottom edge of the
// drawing area (callers pass area height minus the y inside the area).
// Inverse of WorldToScreen up to one pixel. A degenerate rect yields its min
// corner.
COSMPoint64 ScreenToWorld(const DrawArea& area, const COSMRect64& rect, double sx, double sy);

// Fits the 2:1 area into `client` the way FitDrawArea does, moves `point`
// (relative to the client origin) into the area's coordinates and returns the
// area height (the value mouse handling subtracts y from).
int32_t PointToArea(const ClientRect& client, PixelPoint& point);

// Margin corrections between client and drawing-area coordinates for an area
// of areaWidth × areaHeight (truncated to whole pixels before use).
void ClientToArea(const ClientRect& client, float areaWidth, float areaHeight, PixelPoint& point);
void ClientToAreaF(const ClientRect& client, float areaWidth, float areaHeight, PixelPointF& point);
void AreaToClient(const ClientRect& client, float areaWidth, float areaHeight, PixelPoint& point);

// Pixels covered by x × 75 world units of latitude (about x × 0.83 m) at the
// scale given by the area height and the view. Unbounded as the view shrinks
// (infinite for a zero float span); callers clamp it.
float ZoomWidth(float areaHeight, const COSMRect64& viewRect, float x);

// 2.0 for views up to 45° of latitude (or an inverted one), else 1.0.
float DetailFactor(const COSMRect64& viewRect);

// The negated direction angle of the segment (x1, y1) -> (x2, y2) in screen
// pixels, in degrees within [0, 360): right 0, up 90, left 180, down 270.
// A zero-length segment has no angle; it gives 0, and callers skip such
// segments anyway.
float SegmentAngle(float x1, float y1, float x2, float y2);

class CCutPoints {
public:
  // Distance from (px, py) to the infinite line through (x1, y1) and
  // (x2, y2). The foot is not clamped to the segment; segment hit tests add
  // their own end-point checks. A zero-length line measures to its point.
  // Always returns 1.
  int DistanceToLine(double x1, double y1, double x2, double y2, double px, double py, double& distance);
};
