// SPDX-License-Identifier: MIT
#pragma once

// Work cut into parts that are computed on the tool's pool of threads (ThreadPool.h), a few at
// once, and taken in the order they were given: a writer that compresses on several threads
// writes its parts in file order while the later ones are still being compressed.

#include "ThreadPool.h"

#include <algorithm>
#include <deque>
#include <future>

namespace unslant {

template <typename TResult>
class TOrderedTasks {
public:
  // Parts of about PartBytes each: as many in flight as fit in a small budget, at least one,
  // no more than Threads (the threads the caller may use) or eight. With PageBytes (the bytes
  // of the page the parts come from), PartBytes counts what a part holds while in flight (its
  // bytes, its codec's memory, its result) and the budget is a quarter of the page, with room
  // for four parts at least: a small page's parts cost little beside it, a big page's keep
  // every thread busy. The number bounds the memory and the threads they take; it never
  // changes a result.
  TOrderedTasks(std::size_t PartBytes, int Threads, std::size_t PageBytes = 0) :
    FLimit(LimitFor(PartBytes, std::clamp(Threads, 1, 8), PageBytes))
  {
  }
  // Returns once every task still pending has ended (Wait).
  ~TOrderedTasks() { Wait(); }
  TOrderedTasks(const TOrderedTasks&) = delete;
  TOrderedTasks& operator=(const TOrderedTasks&) = delete;

  // Starts Task on the pool, once fewer than the limit run: until then the oldest results go
  // to Take, in order. Task should move what it holds into its work, so that a part done keeps
  // only its result, and never waits for the pool.
  template <typename TTask, typename TTake>
  void Add(TTask&& Task, TTake&& Take)
  {
    while (FPending.size() >= static_cast<std::size_t>(FLimit))
      TakeOldest(Take);
    FPending.push_back(threads::Submit(std::forward<TTask>(Task)));
  }

  // Every result still pending to Take, in order. A task's exception comes out here or in
  // Add; the tasks still running when one does are left to Wait.
  template <typename TTake>
  void Finish(TTake&& Take)
  {
    while (!FPending.empty())
      TakeOldest(Take);
  }

  // Returns once every task still pending has ended, their results and exceptions dropped: what
  // gave the tasks their work may go after it. An owner whose tasks read its members calls it
  // first in its destructor.
  void Wait() noexcept
  {
    for (std::future<TResult>& Task : FPending)
      Task.wait();
    FPending.clear();
  }

private:
  [[nodiscard]] static int LimitFor(std::size_t PartBytes, int Most, std::size_t PageBytes)
  {
    const std::size_t Part = std::max<std::size_t>(PartBytes, 1);
    if (PageBytes == 0)
      return std::clamp(static_cast<int>(InFlightBytes / Part), 1, Most);
    return std::clamp(static_cast<int>(PageBytes / 4 / Part), std::min(4, Most), Most);
  }

  template <typename TTake>
  void TakeOldest(TTake& Take)
  {
    std::future<TResult> Oldest = std::move(FPending.front());
    FPending.pop_front();
    Take(Oldest.get());
  }

  static constexpr std::size_t InFlightBytes = 2 * 1024 * 1024;

  int FLimit;
  std::deque<std::future<TResult>> FPending;
};

} // namespace unslant
