#pragma once
// A set of worker threads running queued tasks; Wait() returns when all are done.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zipnav::ziplib {

class ThreadPool {
 public:
  explicit ThreadPool(unsigned threads = 0);  // 0: one per core
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Starts workers up to threads, as many as the system allows.
  void Grow(unsigned threads);
  void Submit(std::function<void()> task);
  void Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Workers shared by the checks of one process, one at first, more as the work needs them: a
// thread start holds up every other thread's page faults, so each is started once.
ThreadPool& SharedPool();

}  // namespace zipnav::ziplib
