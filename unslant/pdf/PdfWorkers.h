// SPDX-License-Identifier: MIT
#pragma once

// A few threads that run tasks in the order they are posted. The PDF route's own until the
// tool has one pool for every part: Post is all it uses.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace unslant::pdf {

class TWorkers {
public:
  explicit TWorkers(unsigned Count);
  // Tasks not yet started are dropped; those running are waited for.
  ~TWorkers();
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  void Post(std::function<void()> Task);

private:
  void Run();

  std::mutex FMutex;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FTasks;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

} // namespace unslant::pdf
