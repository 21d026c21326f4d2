#pragma once
// A whole map set in one folder: the 21 object layers and the file names of
// everything else. The side files, shapefiles and the GPS file have their
// own writers; this class owns the layers and the id source they share.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/map_folder.h"
#include "tools/mapset/writer/object_layer_writer.h"

namespace mapset {

class MapSetWriter {
public:
  // Makes the folder and opens every layer's files in it (base name
  // MELVOMapData.). Object ids start at firstId.
  MapSetWriter(const std::string& folder, int64_t firstId, SplitPolicy policy = {});
  MapSetWriter(const MapSetWriter&) = delete;
  MapSetWriter& operator=(const MapSetWriter&) = delete;

  // Every file name of the set.
  const MapFileSet& Files() const { return files_; }
  // The writer of the layer with file number n (one of kObjectLayerFileNumbers).
  ObjectLayerWriter& Layer(int fileNumber);
  ObjectIdSource& Ids() { return ids_; }

  // Finishes every layer; summaries in the order of kObjectLayerFileNumbers.
  std::vector<LayerSummary> FinishLayers();
  // The box of all objects written so far.
  GeoBox ObjectExtent() const;

private:
  MapFileSet files_;
  ObjectIdSource ids_;
  std::array<std::unique_ptr<ObjectLayerWriter>, kObjectLayerFileNumbers.size()> layers_;
};

}  // namespace mapset
