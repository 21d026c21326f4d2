#pragma once
// What the pipeline keeps per bitmap and per drawing to skip work that would
// not change a pixel.

#include "platform/graphics.h"
#include "render/coordinates.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Marks a layer bitmap cleared to its key colour. While its surface's change
// count stands where the clearing left it, the bitmap holds nothing but the
// key over the cleared area: it needs no clearing for a drawing of at most
// that size and adds nothing to the picture.
struct BlankMark {
  uint64_t Changes = 0;  // the surface's count right after the clearing
  float Width = 0.0f;    // the cleared area from the top left [px]; 0: not known to be blank
  float Height = 0.0f;

  bool Holds(const platform::Surface* surface, const ::DrawArea& area) const {
    return surface != nullptr && Width > 0.0f && surface->Changes() == Changes && area.Width <= Width &&
           area.Height <= Height;
  }
};

// Set by a drawing thread when it is done, so the pipeline can wait for the
// next layer to finish instead of polling.
struct LayerFinishSignal {
  std::mutex Mutex;
  std::condition_variable Changed;
  uint64_t Finished = 0;  // layers finished since the drawing started; guarded by Mutex
};
