#pragma once
// For a step that can only fail by never ending (a join, a destructor that
// waits for a thread): when the guarded scope is not left within the limit,
// the test fails with the step's name and the binary ends at once, instead
// of hanging until the test run's own timeout.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangGuard {
public:
  HangGuard(std::chrono::seconds limit, std::string what) : what_(std::move(what)) {
    watchdog_ = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
        ADD_FAILURE() << what_ << " did not end within " << limit.count() << " s";
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
      }
    });
  }
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watchdog_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watchdog_;
};
