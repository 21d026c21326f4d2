/*
 * Sets up one writer per object layer and passes calls on to them. All draw ids from the same
 * source, so pieces of split objects get theirs from the common sequence too.
 */
#include "tools/mapset/writer/map_set_writer.h"

#include <stdexcept>

#include "tools/mapset/writer/output_file.h"

namespace mapset {

// The comma expression makes the folder before any layer opens a file in it.
MapSetWriter::MapSetWriter(const std::string& folder, int64_t firstId, SplitPolicy policy)
    : files_((MakeFolder(folder), folder + "/" + kMapMarkerName)), ids_(firstId) {
  for (size_t i = 0; i < layers_.size(); ++i)
    layers_[i] = std::make_unique<ObjectLayerWriter>(files_.Base(), kObjectLayerFileNumbers[i], ids_, policy);
}

ObjectLayerWriter& MapSetWriter::Layer(int fileNumber) {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (kObjectLayerFileNumbers[i] == fileNumber) return *layers_[i];
  throw std::invalid_argument("no object layer with file number " + std::to_string(fileNumber));
}

// Layers refuse further objects afterwards; a repeated call returns the same summaries.
std::vector<LayerSummary> MapSetWriter::FinishLayers() {
  std::vector<LayerSummary> out;
  for (auto& layer : layers_) out.push_back(layer->Finish());
  return out;
}

// Empty boxes are skipped when merged, so their sentinel limits do no harm.
GeoBox MapSetWriter::ObjectExtent() const {
  GeoBox box;
  for (const auto& layer : layers_) box.Add(layer->Extent());
  return box;
}

}  // namespace mapset
