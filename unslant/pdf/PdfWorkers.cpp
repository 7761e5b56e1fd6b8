// SPDX-License-Identifier: MIT
#include "PdfWorkers.h"

namespace unslant::pdf {

TWorkers::TWorkers(unsigned Count)
{
  for (unsigned I = 0; I < Count; ++I)
    FThreads.emplace_back([this] { Run(); });
}

TWorkers::~TWorkers()
{
  {
    const std::lock_guard Lock(FMutex);
    FStopping = true;
    FTasks.clear();
  }
  FPosted.notify_all();
  for (std::thread& Thread : FThreads)
    Thread.join();
}

void TWorkers::Post(std::function<void()> Task)
{
  {
    const std::lock_guard Lock(FMutex);
    FTasks.push_back(std::move(Task));
  }
  FPosted.notify_one();
}

void TWorkers::Run()
{
  for (;;) {
    std::function<void()> Task;
    {
      std::unique_lock Lock(FMutex);
      FPosted.wait(Lock, [this] { return FStopping || !FTasks.empty(); });
      if (FStopping)
        return;
      Task = std::move(FTasks.front());
      FTasks.pop_front();
    }
    Task();
  }
}

} // namespace unslant::pdf
