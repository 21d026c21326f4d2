#include "render/layer_loaders.h"

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "mapdata/map_folder.h"
#include "mapdata/side_files.h"
#include "render/engine.h"
#include "render/layer.h"

namespace {
std::atomic<GpsFileLoader> gGpsFileLoader{nullptr};
}  // namespace

namespace {

constexpr int kSideFileThreads = 10;

// Reads one file with the job's reader and moves its records to the target
// list; a list that was filled before is released first.
void MovePlaces(CVUVErir& reader, const std::string& path, CityList& target) {
  ReadPlaceFile(reader, path);
  ClearCityList(target);
  target = std::move(reader.PlaceScratch);
  reader.PlaceScratch.clear();
}

void MoveSymbols(CVUVErir& reader, const std::string& path, SymbolList& target) {
  ReadStreetSymbolFile(reader, path);
  ClearSymbolList(target);
  target = std::move(reader.SymbolScratch);
  reader.SymbolScratch.clear();
}

void LoadSideFileJob(COSMThreadInit& job) {
  try {
    const MapFileSet files(LocateMapMarker());
    if (!files.Base().empty()) {
      CVUVErir& target = *job.Engine;
      // A temporary engine per job reads; it is released (with its timing
      // line) when the job ends.
      auto owned = std::make_unique<CVUVErir>();
      CVUVErir& reader = *owned;
      switch (job.SideFileType) {
        case 0: MovePlaces(reader, files.SideFile(SideFileKind::Oceans), target.OceanPlaces); break;
        case 1:
          MovePlaces(reader, files.SideFile(SideFileKind::C0), target.CityPlaces0);
          MovePlaces(reader, files.SideFile(SideFileKind::C1), target.CityPlaces1);
          break;
        case 2: MovePlaces(reader, files.SideFile(SideFileKind::C2), target.CityPlaces2); break;
        case 3: MovePlaces(reader, files.SideFile(SideFileKind::C3), target.CityPlaces3); break;
        case 4: MovePlaces(reader, files.SideFile(SideFileKind::C4), target.CityPlaces4); break;
        case 5:
          MovePlaces(reader, files.SideFile(SideFileKind::Cs), target.CsPlaces);
          target.CsLetterIndex = BuildLetterIndex(target.CsPlaces);
          WriteLetterIndexLines(target.CsLetterIndex);
          break;
        case 6: MovePlaces(reader, files.SideFile(SideFileKind::Cs1), target.Cs1Places); break;
        case 7: MoveSymbols(reader, files.SideFile(SideFileKind::Ss1), target.StreetSymbols1); break;
        case 8: MoveSymbols(reader, files.SideFile(SideFileKind::Ss2), target.StreetSymbols2); break;
        case 9: MoveSymbols(reader, files.SideFile(SideFileKind::Ss3), target.StreetSymbols3); break;
        default: break;
      }
    }
  } catch (const std::exception&) {
    // Out of memory: the list stays as far as it got.
  }
  job.Running.store(0, std::memory_order_release);
}

}  // namespace

int LoadSideFilesParallel(CVUVErir& engine) {
  std::array<COSMThreadInit, kSideFileThreads> jobs;
  std::array<std::thread, kSideFileThreads> threads;
  for (int t = 0; t < kSideFileThreads; ++t) {
    COSMThreadInit& job = jobs[static_cast<size_t>(t)];
    job.Engine = &engine;
    job.SideFileType = t;
    job.Running.store(1, std::memory_order_relaxed);
    try {
      threads[static_cast<size_t>(t)] = std::thread(LoadSideFileJob, std::ref(job));
    } catch (const std::exception&) {
      // No thread to be had: read the file here instead.
      LoadSideFileJob(job);
    }
  }
  // Joining waits for exactly the last file, with no polling interval added.
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  return 0;
}

void SetGpsFileLoader(GpsFileLoader loader) { gGpsFileLoader.store(loader, std::memory_order_release); }

int LoadGpsFileIntoLayer(CVUVErir& engine) {
  if (GpsFileLoader loader = gGpsFileLoader.load(std::memory_order_acquire)) loader(engine);
  return 0;
}
