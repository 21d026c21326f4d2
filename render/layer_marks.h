#pragma once
// What the pipeline keeps per drawing to wait for its layer threads.

#include "platform/graphics.h"
#include "render/coordinates.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Set by a drawing thread when it is done, so the pipeline can wait for the
// next layer to finish instead of polling.
struct LayerFinishSignal {
  std::mutex Mutex;
  std::condition_variable Changed;
  uint64_t Finished = 0;  // layers finished since the drawing started; guarded by Mutex
};
