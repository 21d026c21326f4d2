#pragma once
// Threads that draw the layers of one drawing after another. They are made at
// the first drawing and kept until the engine goes, so a frame hands its
// layers to waiting threads instead of starting and joining a thread per
// layer.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class COSMThread;

class LayerWorkers {
public:
  using Job = int (*)(COSMThread*);

  // count: threads to keep; 0 takes the number of processors (at least 2).
  explicit LayerWorkers(Job job, size_t count = 0);
  ~LayerWorkers();  // lets the queued layers finish, then joins
  LayerWorkers(const LayerWorkers&) = delete;
  LayerWorkers& operator=(const LayerWorkers&) = delete;

  // Queues a layer for the next free thread. False when no thread can be
  // had; the caller then draws the layer itself.
  bool Post(COSMThread* layer);

  size_t Threads() const { return threads_.size(); }

private:
  void Run();

  Job job_;
  size_t wanted_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<COSMThread*> queue_;  // guarded by mutex_
  bool stopping_ = false;          // guarded by mutex_
  std::vector<std::thread> threads_;
};
