#include "render/layer_loaders.h"

#include <atomic>

namespace {
std::atomic<GpsFileLoader> gGpsFileLoader{nullptr};
}  // namespace

int LoadSideFilesParallel(CVUVErir& /*engine*/) {
  // The place and street-symbol readers are not part of the program yet.
  return 0;
}

void SetGpsFileLoader(GpsFileLoader loader) { gGpsFileLoader.store(loader, std::memory_order_release); }

int LoadGpsFileIntoLayer(CVUVErir& engine) {
  if (GpsFileLoader loader = gGpsFileLoader.load(std::memory_order_acquire)) loader(engine);
  return 0;
}
