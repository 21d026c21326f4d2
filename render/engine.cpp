#include "render/engine.h"

#include "mapdata/map_folder.h"
#include "mapdata/map_loader.h"
#include "platform/system_info.h"
#include "render/layer.h"
#include "render/layer_loaders.h"
#include "render/layer_table.h"
#include "render/places_layer.h"
#include "render/styles.h"

CVUVErir::CVUVErir() = default;

CVUVErir::~CVUVErir() {
  const uint32_t start = platform::TickCount();
  // Joined before anything is released, because the workers draw into the layers destroyed below;
  // destroying a std::thread that is still joinable would also end the program.
  for (std::thread& worker : Workers) {
    if (worker.joinable()) worker.join();
  }
  GpsData.reset();
  GpsFile.clear();
  CachedImage.reset();
  ClearLayers();
  ClearSideLists();
  platform::DebugPrintf("Time for clearing memory = %i ms\r\n", static_cast<int>(platform::TickCount() - start));
}

int CVUVErir::SetUpLayers() {
  // Every layer bitmap has the size of the map area of a maximised window, so
  // that no bitmap is made again when the window changes size.
  const platform::RectI desktop = platform::DesktopClientRect();
  // ToolbarRect holds left, top, right, bottom. With a desktop from 0 to 1040 and a toolbar from 0
  // to 40, the area gets Y 40 and Height 1000.
  const int32_t toolbarHeight = ToolbarRect[3] - ToolbarRect[1];
  ::DrawArea area;
  area.X = static_cast<float>(desktop.Left);
  area.Y = static_cast<float>(desktop.Top + toolbarHeight);
  area.Width = static_cast<float>(desktop.Right - desktop.Left);
  area.Height = static_cast<float>(desktop.Bottom - desktop.Top - toolbarHeight);

  ClearLayers();

  const MapFileSet files(LocateMapMarker());

  WorkImage = std::make_unique<platform::Bitmap>(static_cast<int32_t>(area.Width), static_cast<int32_t>(area.Height));
  WorkGraphics = std::make_unique<platform::Surface>(*WorkImage);
  // Bitmaps start zeroed and untouched; each is cleared to the key by the
  // first drawing that uses it, so set-up touches no pixel memory.

  ProgressDone = 0;
  // An estimate above the number of rows: AddLayer counts one step per layer, so 25 layers reach
  // 25 of 30, and the store after the loop fills the bar.
  ProgressTotal = 30;
  ProgressDone2 = 0;
  ProgressTotal2 = 40;

  for (const LayerTableRow& row : LayerTable()) {
    std::string first, second;
    switch (row.Source) {
      case LayerSource::StatesShapes: first = files.StatesShapeFile(); break;
      case LayerSource::BorderShapes: first = files.BordersShapeFile(); break;
      case LayerSource::Objects:
        first = files.ObjectsFile(row.FileNumber);
        second = files.IndexFile(row.FileNumber);
        break;
      case LayerSource::Places:
        first = files.SideFile(SideFileKind::Oceans);
        second = files.SideFile(SideFileKind::C1);
        break;
      // Taken from this engine, so GpsFile must be set before SetUpLayers runs.
      case LayerSource::Gps: first = GpsFile; break;
    }
    AddLayer(row.Kind, area, first, second, 1, row.StyleClass, row.Colour1, row.Colour2, row.MaxSpan, row.CasingMaxSpan,
             row.CasingColour);
  }

  ProgressDone = ProgressTotal.load();
  return 0;
}

int CVUVErir::AddLayer(int32_t kind, const ::DrawArea& area, const std::string& firstFile,
                       const std::string& secondFile, int32_t group, int32_t styleClass, platform::Argb colour1,
                       platform::Argb colour2, int64_t maxSpan, int64_t casingMaxSpan, platform::Argb casingColour) {
  auto layer = std::make_unique<COSMThread>();
  layer->DrawArea = area;
  layer->Kind = kind;

  const auto width = static_cast<int32_t>(area.Width);
  const auto height = static_cast<int32_t>(area.Height);
  layer->LayerImage = std::make_unique<platform::Bitmap>(width, height);
  layer->LayerGraphics = std::make_unique<platform::Surface>(*layer->LayerImage);

  layer->Busy = 1;
  // The private engine already exists here, made by the COSMThread constructor.
  CVUVErir& own = *layer->Engine;
  own.ViewRect = ViewRect;
  own.AreaWidth = area.Width;
  own.AreaHeight = area.Height;
  for (int i = 0; i < 4; ++i) own.ToolbarRect[i] = ToolbarRect[i];
  layer->StyleGroup = group;
  layer->StyleClass = styleClass;

  switch (kind) {
    case kLayerShapes:
      layer->ShapeFile = firstFile;
      layer->Colour1 = colour1;
      layer->Colour2 = colour2;
      break;
    case kLayerObjects: {
      layer->CasingImage = std::make_unique<platform::Bitmap>(width, height);
      layer->CasingGraphics = std::make_unique<platform::Surface>(*layer->CasingImage);
      // For this kind the style table decides the colours; the colour1 and colour2 arguments are
      // ignored.
      const MapStyle style = LookUpStyle(group, styleClass);
      layer->Colour1 = style.Colour1;
      layer->Colour2 = style.Colour2;
      layer->ObjectsFile = firstFile;
      layer->IndexFile = secondFile;
      layer->MaxSpan = maxSpan;
      layer->CasingMaxSpan = casingMaxSpan;
      layer->CasingColour = casingColour;
      break;
    }
    case kLayerPlaces:
      layer->OceansFile = firstFile;
      layer->CitiesFile = secondFile;
      layer->Colour1 = 0;
      layer->Colour2 = colour2;
      // Blocks until all side files are read into the private engine's lists. It finds the paths
      // itself and does not use the two file names stored above.
      LoadSideFilesParallel(own);
      break;
    case kLayerGps:
      layer->ObjectsFile = firstFile;
      layer->Colour1 = 0xFF30F030;
      layer->Colour2 = 0xFFFFFFFF;
      // Must precede the load, since the registered loader is handed nothing but this engine.
      own.GpsFile = firstFile;
      LoadGpsFileIntoLayer(own);
      break;
    // An unknown kind is still appended, with a bitmap but no input files.
    default: break;
  }

  Layers.push_back(std::move(layer));
  ProgressDone.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

int CVUVErir::ClearLayers() {
  // Each layer's surfaces, bitmaps, buffers, index parts and private engine go with it.
  Layers.clear();
  WorkGraphics.reset();
  WorkImage.reset();
  return 0;
}

int CVUVErir::LoadMapObjects() {
  std::vector<MapLayerData*> layers;
  layers.reserve(Layers.size());
  for (const auto& layer : Layers) layers.push_back(layer.get());
  ::LoadMapObjects(layers, ProgressTotal.load(std::memory_order_relaxed), ProgressDone2, ProgressTotal2);

  PlainRect64 bounds;
  if (!ReadBoundsFile(LocateMapMarker(), bounds)) return 0;
  BoundsRect = COSMRect64(bounds.MinLat, bounds.MinLon, bounds.MaxLon, bounds.MaxLat);
  BoundsKnown = 1;
  const PlainRect64 view = FitViewToBounds(bounds);
  // Widened to the shape the drawing area shows whole and largest.
  ViewRect = FitViewToDrawArea(COSMRect64(view.MinLat, view.MinLon, view.MaxLon, view.MaxLat));
  // Dirty is not touched here: this runs in the loader thread while the
  // window's timer writes Dirty, and the window marks the map dirty itself
  // at the first tick after loading.
  return 0;
}
