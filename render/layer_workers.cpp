/*
 * Post starts the threads when first called and queues layers under the mutex. Run takes them out
 * in the order posted. The destructor sets stopping_, and each worker returns once the queue is
 * empty.
 */
#include "render/layer_workers.h"

#include <algorithm>
#include <exception>

LayerWorkers::LayerWorkers(Job job, size_t count) : job_(job), wanted_(count) {
  if (wanted_ == 0) wanted_ = std::max<size_t>(2, std::thread::hardware_concurrency());
}

LayerWorkers::~LayerWorkers() {
  {
    // Without the lock, a worker about to sleep could miss the wake-up, and join would hang.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool LayerWorkers::Post(COSMThread* layer) {
  // Only the drawing thread posts, so the thread list needs no lock.
  while (threads_.size() < wanted_) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::exception&) {
      // The threads already made carry on; the next Post tries again for the rest.
      break;
    }
  }
  if (threads_.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(layer);
  }
  wake_.notify_one();
  return true;
}

void LayerWorkers::Run() {
  for (;;) {
    COSMThread* layer = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping with nothing left
      layer = queue_.front();
      queue_.pop_front();
    }
    // Runs unlocked, so other workers can take layers meanwhile.
    job_(layer);
  }
}
