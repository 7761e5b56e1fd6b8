// SPDX-License-Identifier: MIT
#pragma once

// The tool's one pool of worker threads, kept for the whole process: work cut into fixed parts
// and spread over threads (the skew detector, the 1-bit reader), so that what each part computes
// never depends on how many threads there are, and tasks run beside the caller (the writers'
// ordered parts, OrderedTasks.h). A task never waits for the pool, and a caller of ForEachPart
// computes parts itself, so that work always moves on.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace unslant::threads {

// Work (in pixels or edge points handled) that a thread must be given at least: waking one
// and handing it work costs some microseconds, which on less would be a large share.
constexpr std::size_t MinThreadWork = std::size_t{1} << 18;

// Threads for Parts parts of PartWork each: as many as asked for (0 = as many as the machine
// has), but no more than there are parts, nor than give each thread MinThreadWork.
[[nodiscard]] inline unsigned ThreadCount(unsigned Requested, std::size_t Parts,
                                          std::size_t PartWork)
{
  const unsigned Available =
    Requested ? Requested : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t Worth = Parts * PartWork / MinThreadWork;
  return static_cast<unsigned>(std::clamp<std::size_t>(std::min(Parts, Worth), 1, Available));
}

namespace detail {

using TPartFunction = void (*)(const void* Context, std::size_t Part);

// Calls Work(Context, Part) for every Part in [0, Parts) on the calling thread and
// Threads - 1 worker threads of the pool, each part on one thread alone.
void RunParts(std::size_t Parts, unsigned Threads, TPartFunction Work, const void* Context);

// Runs Task on a worker of the pool, one started where none is free.
void Post(std::function<void()> Task);

} // namespace detail

// Task run on a worker of the pool beside the caller; its result, or what it threw, through the
// future, which does not wait for it when it goes (see TOrderedTasks::Wait).
template <typename TTask>
[[nodiscard]] auto Submit(TTask&& Task) -> std::future<decltype(Task())>
{
  auto Job = std::make_shared<std::packaged_task<decltype(Task())()>>(std::forward<TTask>(Task));
  std::future<decltype(Task())> Result = Job->get_future();
  detail::Post([Job] { (*Job)(); });
  return Result;
}

// Calls Work(Part) for every Part in [0, Parts), each about PartWork of work, spread over up
// to Threads threads (0 = as many as the machine has).
template <typename TWork>
void ForEachPart(std::size_t Parts, std::size_t PartWork, unsigned Threads, const TWork& Work)
{
  const unsigned Count = ThreadCount(Threads, Parts, PartWork);
  if (Count == 1) {
    for (std::size_t Part = 0; Part < Parts; ++Part)
      Work(Part);
    return;
  }
  detail::RunParts(
    Parts, Count,
    [](const void* Context, std::size_t Part) { (*static_cast<const TWork*>(Context))(Part); },
    &Work);
}

// Rows per piece of work handed to a thread.
constexpr std::size_t RowsPerPart = 64;

// How many parts of RowsPerPart rows Rows rows make.
[[nodiscard]] inline std::size_t PartsFor(std::size_t Rows)
{
  return (Rows + RowsPerPart - 1) / RowsPerPart;
}

// Calls Work(Part, Begin, End) for the rows [Begin, End) of each part of [First, Last), in
// parts of RowsPerPart rows of RowWork each spread over threads; Part tells per-part
// results apart, so that they can be joined in order.
template <typename TWork>
void ForEachRowPart(std::size_t First, std::size_t Last, std::size_t RowWork, unsigned Threads,
                    const TWork& Work)
{
  ForEachPart(PartsFor(Last - First), RowsPerPart * RowWork, Threads, [&](std::size_t Part) {
    const std::size_t Begin = First + Part * RowsPerPart;
    Work(Part, Begin, std::min(Last, Begin + RowsPerPart));
  });
}

// Calls Work(Part, Y) for each row Y in [First, Last), as ForEachRowPart hands them out.
template <typename TWork>
void ForEachRow(std::size_t First, std::size_t Last, std::size_t RowWork, unsigned Threads,
                const TWork& Work)
{
  ForEachRowPart(First, Last, RowWork, Threads,
                 [&](std::size_t Part, std::size_t Begin, std::size_t End) {
                   for (std::size_t Y = Begin; Y < End; ++Y)
                     Work(Part, Y);
                 });
}

} // namespace unslant::threads
