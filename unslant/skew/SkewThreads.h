// SPDX-License-Identifier: MIT
#pragma once

// Work of the skew detector spread over threads. Each call hands out fixed parts, so what
// each part computes never depends on how many threads there are.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace skew {

[[nodiscard]] inline unsigned ThreadCount(unsigned Requested, std::size_t Parts)
{
  const unsigned Available =
    Requested ? Requested : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<std::size_t>(Parts, 1, Available));
}

// Calls Work(Part) for every Part in [0, Parts), spread over up to Threads threads
// (0 = as many as the machine has).
template <typename TWork>
void ForEachPart(std::size_t Parts, unsigned Threads, const TWork& Work)
{
  const unsigned Count = ThreadCount(Threads, Parts);
  auto Run = [&](unsigned First) {
    for (std::size_t Part = First; Part < Parts; Part += Count)
      Work(Part);
  };
  std::vector<std::jthread> Workers;
  for (unsigned T = 1; T < Count; ++T)
    Workers.emplace_back(Run, T);
  Run(0);
}

} // namespace skew
