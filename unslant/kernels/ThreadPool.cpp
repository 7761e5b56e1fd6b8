// SPDX-License-Identifier: MIT
#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace unslant::threads::detail {

namespace {

// One call's parts, handed out one at a time to whichever thread asks next; each part is
// computed by one thread alone.
struct TJob {
  TJob(std::size_t Parts, TPartFunction Work, const void* Context) :
    Parts(Parts),
    Work(Work),
    Context(Context)
  {
  }

  std::size_t Parts;
  TPartFunction Work;
  const void* Context;
  std::atomic<std::size_t> Next{0};
  unsigned Wanted = 0; // workers still to join the job
  unsigned Active = 0; // workers computing its parts
  std::exception_ptr Failure;
};

// Worker threads shared by all the calls of the process: started when first needed, as
// many as the most any call has asked for or as many tasks as ran at once, and joined when the
// process ends. Starting and ending threads on every call cost more than many of the calls' own
// work. A job's parts go before tasks: its caller waits for them.
class TWorkerPool {
public:
  TWorkerPool() = default;
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  ~TWorkerPool()
  {
    {
      const std::lock_guard Lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& Worker : FWorkers)
      Worker.join();
  }

  // Computes Job's parts on the calling thread and Helpers workers.
  void Run(TJob& Job, unsigned Helpers)
  {
    {
      const std::lock_guard Lock(FMutex);
      while (FWorkers.size() < Helpers)
        FWorkers.emplace_back([this] { Serve(); });
      Job.Wanted = Helpers;
      FQueue.push_back(&Job);
    }
    for (unsigned I = 0; I < Helpers; ++I)
      FWake.notify_one();
    Compute(Job);
    std::unique_lock Lock(FMutex);
    if (Job.Wanted > 0) // the parts ran out before every worker came: it is not waited for
      FQueue.erase(std::find(FQueue.begin(), FQueue.end(), &Job));
    FDone.wait(Lock, [&] { return Job.Active == 0; });
    if (Job.Failure)
      std::rethrow_exception(Job.Failure);
  }

  // Task on a free worker, one started where none is.
  void Post(std::function<void()> Task)
  {
    {
      const std::lock_guard Lock(FMutex);
      FTasks.push_back(std::move(Task));
      // Each task waiting has a worker waiting for it, as a thread of its own would have.
      if (FTasks.size() > FIdle)
        FWorkers.emplace_back([this] { Serve(); });
    }
    FWake.notify_one();
  }

private:
  // Computes parts of Job until none are left; the first failure stops the others.
  void Compute(TJob& Job)
  {
    try {
      for (;;) {
        const std::size_t Part = Job.Next.fetch_add(1, std::memory_order_relaxed);
        if (Part >= Job.Parts)
          return;
        Job.Work(Job.Context, Part);
      }
    } catch (...) {
      Job.Next.store(Job.Parts, std::memory_order_relaxed);
      const std::lock_guard Lock(FMutex);
      if (!Job.Failure)
        Job.Failure = std::current_exception();
    }
  }

  void Serve()
  {
    std::unique_lock Lock(FMutex);
    for (;;) {
      ++FIdle;
      FWake.wait(Lock, [&] { return FStopping || !FQueue.empty() || !FTasks.empty(); });
      --FIdle;
      if (FQueue.empty() && !FTasks.empty()) {
        const std::function<void()> Task = std::move(FTasks.front());
        FTasks.pop_front();
        Lock.unlock();
        Task();
        Lock.lock();
        continue;
      }
      if (FQueue.empty())
        return;
      TJob& Job = *FQueue.front();
      if (--Job.Wanted == 0)
        FQueue.pop_front();
      ++Job.Active;
      Lock.unlock();
      Compute(Job);
      Lock.lock();
      if (--Job.Active == 0)
        FDone.notify_all();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::deque<TJob*> FQueue;
  std::deque<std::function<void()>> FTasks;
  std::vector<std::thread> FWorkers;
  unsigned FIdle = 0; // workers waiting for work
  bool FStopping = false;
};

TWorkerPool& Pool()
{
  static TWorkerPool Workers;
  return Workers;
}

} // namespace

void RunParts(std::size_t Parts, unsigned Threads, TPartFunction Work, const void* Context)
{
  TJob Job(Parts, Work, Context);
  Pool().Run(Job, Threads - 1);
}

void Post(std::function<void()> Task)
{
  Pool().Post(std::move(Task));
}

} // namespace unslant::threads::detail
