#include "render/pipeline.h"

#include "mapdata/diagnostics.h"
#include "platform/system_info.h"
#include "render/engine.h"
#include "render/layer.h"
#include "render/layer_drawers.h"
#include "render/map_objects.h"
#include "render/overlays.h"
#include "render/styles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

namespace {

constexpr int kPollMs = 25;

void FramedTiming(const char* format, uint32_t ms) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(ms));
  DebugFramedText(text);
}

platform::RectF Whole(const ::DrawArea& a) { return platform::RectF{0, 0, a.Width, a.Height}; }

// Clears a layer bitmap to the key. The reference drawing (`always`) fills
// the whole area; the usual one refills only what the last drawing touched
// and leaves the rest to the surface, which fills a part with the key when a
// drawing first reaches it. True when anything but the key may have been
// wiped.
bool ClearToKey(platform::Surface* surface, const ::DrawArea& area, bool always) {
  if (surface == nullptr) return false;
  if (always) {
    surface->FillRectangle(kLayerKey, Whole(area));
    return true;
  }
  const platform::RectI touched = surface->Touched();
  surface->ClearDeferred(kLayerKey);
  return touched.Width() > 0 && touched.Height() > 0;
}

// The parts of a layer bitmap that may add to the picture: what was drawn
// on it since its clearing, within the area; the whole area for the
// reference drawing. Elsewhere a copy with the key transparent would change
// nothing.
std::vector<platform::RectI> DrawnParts(const platform::Surface* drawn, const ::DrawArea& area, bool always) {
  std::vector<platform::RectI> parts;
  if (always) {
    parts.push_back(platform::RectI{0, 0, static_cast<int32_t>(area.Width), static_cast<int32_t>(area.Height)});
  } else if (drawn != nullptr) {
    drawn->TouchedParts(parts);
  }
  std::vector<platform::RectI> kept;
  for (const platform::RectI& p : parts) {
    const platform::RectI part{std::max(p.Left, 0), std::max(p.Top, 0),
                               std::min(p.Right, static_cast<int32_t>(area.Width)),
                               std::min(p.Bottom, static_cast<int32_t>(area.Height))};
    if (part.Right > part.Left && part.Bottom > part.Top) kept.push_back(part);
  }
  return kept;
}

// A keyed copy of the drawn parts of a layer bitmap to the same place
// shifted by the offset.
void ComposeDrawn(platform::Surface& target, const platform::Bitmap& layer, const platform::Surface* drawn,
                  const ::DrawArea& area, bool always, float dx = 0.0f, float dy = 0.0f) {
  for (const platform::RectI& p : DrawnParts(drawn, area, always)) {
    const platform::RectF part{static_cast<float>(p.Left), static_cast<float>(p.Top), static_cast<float>(p.Width()),
                               static_cast<float>(p.Height())};
    target.DrawBitmap(layer, platform::RectF{part.X + dx, part.Y + dy, part.Width, part.Height}, part,
                      platform::ColourKey::Black);
  }
}

// The copies ComposeDrawn makes without an offset, for one composition of
// many layers.
void AddDrawnParts(std::vector<platform::Surface::KeyedCopy>& copies, const platform::Bitmap& layer,
                   const platform::Surface* drawn, const ::DrawArea& area, bool always) {
  for (const platform::RectI& part : DrawnParts(drawn, area, always)) copies.push_back({&layer, part, 0, 0});
}

}  // namespace

void ClearLayerBitmaps(COSMThread& layer) {
  const bool whole = layer.ClearBeforeDrawing == kClearWhole;
  if (ClearToKey(layer.LayerGraphics.get(), layer.DrawArea, whole) || layer.Kind == kLayerGps) ++layer.LayerImageClears;
  ClearToKey(layer.CasingGraphics.get(), layer.DrawArea, whole);
}

int LayerThreadMain(COSMThread* layer) {
  const uint32_t start = platform::TickCount();
  if (layer->ClearBeforeDrawing != kClearNone) {
    ClearLayerBitmaps(*layer);
    layer->ClearBeforeDrawing = kClearNone;
  }
  CVUVErir& engine = *layer->Engine;
  switch (layer->Kind) {
    case kLayerShapes: DrawShapeLayer(engine, *layer); break;
    case kLayerObjects: DrawMapObjects(engine, *layer); break;
    case kLayerPlaces: DrawPlacesLayer(engine, *layer); break;
    case kLayerGps: RunGpsLayerDrawer(engine, *layer); break;
    default: break;
  }
  layer->LastDrawMs = platform::TickCount() - start;
  // Publishes the layer's bitmaps to the thread that waits for it. Under the
  // lock, so the count of a drawing cannot land after the next drawing has
  // reset it; after it only the signal, which the engine keeps, is touched.
  LayerFinishSignal* signal = layer->FinishSignal;
  if (signal == nullptr) {
    layer->Busy.store(0, std::memory_order_release);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(signal->Mutex);
    layer->Busy.store(0, std::memory_order_release);
    ++signal->Finished;
  }
  signal->Changed.notify_all();
  return 0;
}

int CVUVErir::ComposeMap(platform::Surface& surface, const platform::RectI& mapRect) {
  const FittedArea fitted = FitDrawArea(mapRect.Width(), mapRect.Height());
  const ::DrawArea area{static_cast<float>(fitted.X), static_cast<float>(fitted.Y), static_cast<float>(fitted.Width),
                        static_cast<float>(fitted.Height)};
  AreaWidth = area.Width;
  AreaHeight = area.Height;
  const platform::RectF onTarget{static_cast<float>(mapRect.Left) + area.X, static_cast<float>(mapRect.Top) + area.Y,
                                 area.Width, area.Height};

  // Only the margins: the drawing area is covered by the picture below.
  if (fitted.X > 0) {
    surface.FillRectangleI(kMarginColour, mapRect.Left, mapRect.Top, fitted.X, mapRect.Height());
    const int32_t right = fitted.X + fitted.Width;
    surface.FillRectangleI(kMarginColour, mapRect.Left + right, mapRect.Top, mapRect.Width() - right, mapRect.Height());
  }
  if (fitted.Y > 0) {
    surface.FillRectangleI(kMarginColour, mapRect.Left, mapRect.Top, mapRect.Width(), fitted.Y);
    const int32_t bottom = fitted.Y + fitted.Height;
    surface.FillRectangleI(kMarginColour, mapRect.Left, mapRect.Top + bottom, mapRect.Width(),
                           mapRect.Height() - bottom);
  }

  const bool loaded = Loading.load(std::memory_order_acquire) == 0;
  if (Dirty != 0 || !CachedImage) {
    // The picture is drawn straight into the cache, which is kept while the
    // area keeps its size.
    if (!CachedImage || CachedImage->Width() != fitted.Width || CachedImage->Height() != fitted.Height) {
      CachedImage = std::make_unique<platform::Bitmap>(fitted.Width, fitted.Height);
    }
    const platform::Bitmap& picture = *CachedImage;
    bool complete = false;
    ++MapDrawings;
    {
      platform::Surface pictureSurface(*CachedImage);
      // Once loaded, the pipeline covers the area with the background.
      if (!loaded) pictureSurface.FillRectangle(kLoadingColour, Whole(area));

      if (loaded) {
        for (auto it = Layers.rbegin(); it != Layers.rend(); ++it) {
          if ((*it)->Kind == kLayerPlaces) {
            (*it)->Engine->ShowOriginalNames = ShowOriginalNames;
            break;
          }
        }
      }
      pictureSurface.SetAntiAlias(true);
      pictureSurface.SetHalfPixelOffset(true);

      complete = RunPipeline(pictureSurface, area) == 0;
      if (!complete) {
        DrawLogo(pictureSurface, area);
        DrawProgressBar(pictureSurface, area, ProgressDone.load(std::memory_order_relaxed),
                        ProgressTotal.load(std::memory_order_relaxed), ProgressDone2.load(std::memory_order_relaxed),
                        ProgressTotal2.load(std::memory_order_relaxed));
      }
    }
    Dirty = 0;
    surface.DrawBitmap(picture, onTarget, Whole(area), platform::ColourKey::None);
    if (!complete) return 0;
  } else {
    surface.DrawBitmap(*CachedImage, onTarget, Whole(area), platform::ColourKey::None);
  }

  // The GPS layer is drawn afresh on every repaint, over the cached map. While
  // loading, Layers may still be under construction: leave it alone.
  if (!loaded || !HasGpsLayerDrawer()) return 0;
  COSMThread* gps = nullptr;
  for (auto it = Layers.rbegin(); it != Layers.rend(); ++it) {
    if ((*it)->Kind == kLayerGps) {
      gps = it->get();
      break;
    }
  }
  if (gps == nullptr) return 0;
  gps->DrawArea = area;
  gps->Busy.store(1, std::memory_order_relaxed);
  CVUVErir& own = *gps->Engine;
  own.ViewRect = ViewRect;
  own.AreaWidth = area.Width;
  own.AreaHeight = area.Height;
  own.GpsFile = GpsFile;
  own.ShowPoints = ShowPoints;
  own.ShowLines = ShowLines;
  own.ShowNumbers = ShowNumbers;
  gps->LineWidth = DetailFactor(ViewRect);
  // A repaint for the blink or a tool-tip changes nothing the layer draws:
  // its last picture is composed again as it is.
  if (!GpsLayerIsCurrent(own, *gps)) {
    ClearToKey(gps->LayerGraphics.get(), area, ClearEveryBitmap);
    ++gps->LayerImageClears;
    RunGpsLayerDrawer(own, *gps);
  }
  gps->Busy.store(0, std::memory_order_relaxed);
  if (gps->LayerImage) {
    ComposeDrawn(surface, *gps->LayerImage, gps->LayerGraphics.get(), area, ClearEveryBitmap, onTarget.X, onTarget.Y);
  }
  return 0;
}

int CVUVErir::RunPipeline(platform::Surface& target, const ::DrawArea& area) {
  if (Loading.load(std::memory_order_acquire) != 0) return -1;

  const uint32_t drawStart = platform::TickCount();
  DebugFramedText("Start of drawing objects");
  if (!IsRectSet(ViewRect)) ViewRect = DefaultWorldRect();
  const bool always = ClearEveryBitmap;
  {
    std::lock_guard<std::mutex> lock(FinishSignal->Mutex);
    FinishSignal->Finished = 0;  // no layer thread runs now
  }
  uint64_t seen = 0;

  const uint32_t threadsStart = platform::TickCount();
  DebugFramedText("Start of drawing threads");
  StartedLayers.clear();
  // The place names go first: theirs is often the longest drawing. The
  // order of starting changes no pixel; the layers are merged and composed
  // in their own order below.
  for (const bool places : {true, false}) {
    for (size_t i = 0; i < Layers.size(); ++i) {
      COSMThread& layer = *Layers[i];
      if ((layer.Kind == kLayerPlaces) != places) continue;
      float scale = 1.0f;
      if (layer.Kind == kLayerShapes) {
        scale = ZoomWidth(20.0f);
        if (scale < 20.0f) scale = 20.0f;
      } else if (layer.Kind == kLayerPlaces || layer.Kind == kLayerGps) {
        scale = DetailFactor(ViewRect);
      }
      StartLayer(static_cast<int32_t>(i), layer.Kind, area, scale, layer.StyleGroup, layer.StyleClass);
    }
  }
  // Longest first, by the last drawing, so that no long layer is left to
  // draw alone at the end; the first drawing keeps the order above.
  std::stable_sort(StartedLayers.begin(), StartedLayers.end(),
                   [](const COSMThread* a, const COSMThread* b) { return a->LastDrawMs > b->LastDrawMs; });
  StartLayerThreads();
  // The layer threads touch neither the picture nor the casings' bitmap:
  // both are cleared while they draw.
  target.FillRectangle(kBackgroundColour, Whole(area));
  ClearToKey(WorkGraphics.get(), area, always);

  // Casings of layers that have finished are merged while others still draw,
  // in the order the layers finish. The wait ends as soon as a layer is done;
  // the time limit only bounds it should a wake-up go astray.
  for (;;) {
    if (Layers.empty()) break;
    int busy = 0;
    for (const auto& layer : Layers) {
      if (layer->Busy.load(std::memory_order_acquire) != 0) {
        ++busy;
      } else if (layer->Kind == kLayerObjects && layer->MergeState > 0 && layer->CasingImage) {
        if (WorkGraphics) {
          ComposeDrawn(*WorkGraphics, *layer->CasingImage, layer->CasingGraphics.get(), area, always);
        }
        layer->MergeState = -1;
      }
    }
    if (busy == 0) break;
    std::unique_lock<std::mutex> lock(FinishSignal->Mutex);
    FinishSignal->Changed.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                   [&] { return FinishSignal->Finished != seen; });
    seen = FinishSignal->Finished;
  }
  for (std::thread& worker : Workers) {
    if (worker.joinable()) worker.join();
  }
  Workers.clear();
  StartedLayers.clear();

  FramedTiming("DrawThreads = %i ms", platform::TickCount() - threadsStart);
  const uint32_t picturesStart = platform::TickCount();
  DebugFramedText("Start of drawing pictures");

  // Bottom to top: boundaries, every casing, the road fills in table order,
  // then places; so every casing lies under every fill. One composition, so
  // that its rows can be shared out.
  std::vector<platform::Surface::KeyedCopy> copies;
  bool casingsDrawn = false;
  for (const auto& layer : Layers) {
    if (layer->Kind == kLayerObjects && !casingsDrawn) {
      casingsDrawn = true;
      if (WorkImage) AddDrawnParts(copies, *WorkImage, WorkGraphics.get(), area, always);
    }
    if (layer->MergeState != 0 && layer->LayerImage) {
      AddDrawnParts(copies, *layer->LayerImage, layer->LayerGraphics.get(), area, always);
    }
  }
  if (!copies.empty()) target.DrawBitmapsKeyed(copies);

  FramedTiming("DrawPictures = %i ms", platform::TickCount() - picturesStart);
  FramedTiming("DrawTime = %i ms", platform::TickCount() - drawStart);
  return 0;
}

int CVUVErir::StartLayer(int32_t index, int32_t kind, const ::DrawArea& area, float scale, int32_t group,
                         int32_t styleClass) {
  if (index < 0 || static_cast<size_t>(index) >= Layers.size()) return -1;
  COSMThread& layer = *Layers[static_cast<size_t>(index)];
  layer.DrawArea = area;
  layer.Busy.store(1, std::memory_order_relaxed);
  CVUVErir& own = *layer.Engine;
  own.ViewRect = ViewRect;
  own.AreaWidth = area.Width;
  own.AreaHeight = area.Height;
  const int64_t span = ViewRect.MaxLat - ViewRect.MinLat;
  // A map-object layer beyond its span draws nothing and is not composed: its
  // bitmaps are left as they are (untouched memory costs nothing) until a
  // drawing uses them. The GPS layer's own drawing keeps its picture between
  // repaints and counts on this clearing.
  // A layer that a thread will draw is cleared by that thread, so the
  // clearings run beside each other instead of before every drawing.
  const bool clear = ClearEveryBitmap || kind != kLayerObjects || span < layer.MaxSpan;
  const bool threaded = kind != kLayerGps && (kind != kLayerObjects || span < layer.MaxSpan);
  layer.ClearBeforeDrawing = ClearEveryBitmap ? kClearWhole : kClearTouched;
  if (!threaded || !clear) {
    if (clear) ClearLayerBitmaps(layer);
    layer.ClearBeforeDrawing = kClearNone;
  }
  layer.MergeState = 0;
  layer.StrokeEveryCasing = StrokeEveryCasing;
  layer.FinishSignal = FinishSignal.get();

  switch (kind) {
    case kLayerShapes:
      layer.LineWidth = 1.0f;
      // The national boundary (second layer) grows with the scale, with a floor
      // that rises as the view closes in.
      if (index == 1) {
        if (span >= 450000000) {
          layer.LineWidth = 2.0f;
        } else {
          const float floor = span < 112500000 ? 10.0f : span < 225000000 ? 7.5f : 5.0f;
          const float width = ZoomWidth(scale);
          layer.LineWidth = width < floor ? floor : width;
        }
      }
      break;
    case kLayerObjects:
      layer.LineWidth = ZoomWidth(LookUpStyle(group, styleClass).Width) + 1.5f;
      if (span >= layer.MaxSpan) {
        layer.Busy.store(0, std::memory_order_relaxed);
        return 0;
      }
      break;
    case kLayerPlaces: layer.LineWidth = DetailFactor(ViewRect); break;
    case kLayerGps:
      own.GpsFile = GpsFile;
      own.ShowPoints = ShowPoints;
      own.ShowLines = ShowLines;
      own.ShowNumbers = ShowNumbers;
      layer.LineWidth = DetailFactor(ViewRect);
      break;
    default: break;
  }
  if (kind == kLayerGps) {
    layer.Busy.store(0, std::memory_order_relaxed);
    return 0;
  }
  layer.MergeState = 1;
  try {
    StartedLayers.push_back(&layer);
  } catch (const std::exception&) {
    // No room to queue it: draw it here rather than leave a hole.
    LayerThreadMain(&layer);
  }
  return 0;
}

void CVUVErir::StartLayerThreads() {
  NextStartedLayer.store(0, std::memory_order_relaxed);
  // One thread per processor is enough: more would only take turns.
  const size_t wanted = std::min<size_t>(StartedLayers.size(), std::max(2U, std::thread::hardware_concurrency()));
  for (size_t i = 0; i < wanted; ++i) {
    try {
      Workers.emplace_back([this] { DrawStartedLayers(); });
    } catch (const std::exception&) {
      break;
    }
  }
  if (Workers.empty()) DrawStartedLayers();
}

void CVUVErir::DrawStartedLayers() {
  for (;;) {
    const size_t next = NextStartedLayer.fetch_add(1, std::memory_order_relaxed);
    if (next >= StartedLayers.size()) return;
    LayerThreadMain(StartedLayers[next]);
  }
}
