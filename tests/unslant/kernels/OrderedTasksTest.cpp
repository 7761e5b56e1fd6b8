// SPDX-License-Identifier: MIT
// Ordered parallel parts: results taken in the order the parts were given, whatever order they
// end in; a part's failure comes out to the caller; and no part outlives the tasks' owner.

#include "OrderedTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace {

using unslant::TOrderedTasks;

constexpr int Parts = 6;

// Parts that end in the reverse of the order they were given, each once the one after it has.
TEST(OrderedTasks, ResultsComeInTheOrderGiven)
{
  std::vector<std::promise<void>> Ended(Parts + 1);
  Ended[Parts].set_value();
  std::vector<int> Taken;
  TOrderedTasks<int> Tasks(1, Parts);
  for (int Part = 0; Part < Parts; ++Part)
    Tasks.Add(
      [Part, After = Ended[Part + 1].get_future().share(), &Ended] {
        After.wait();
        Ended[Part].set_value();
        return Part;
      },
      [&](int Result) { Taken.push_back(Result); });
  Tasks.Finish([&](int Result) { Taken.push_back(Result); });
  EXPECT_EQ(Taken, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(OrderedTasks, APartsFailureComesOutAndEveryPartEnds)
{
  std::atomic<int> Ended = 0;
  TOrderedTasks<int> Tasks(1, Parts);
  for (int Part = 0; Part < Parts; ++Part)
    Tasks.Add(
      [Part, &Ended] {
        ++Ended;
        if (Part == 2)
          throw std::runtime_error("part 2");
        return Part;
      },
      [](int) {});
  EXPECT_THROW(Tasks.Finish([](int) {}), std::runtime_error);
  Tasks.Wait();
  EXPECT_EQ(Ended, Parts);
}

// Parts still running when their owner goes have ended when it is gone: what they read is
// still there while they run.
TEST(OrderedTasks, NoPartOutlivesItsOwner)
{
  std::atomic<int> Ended = 0;
  std::promise<void> Go;
  {
    TOrderedTasks<int> Tasks(1, Parts);
    const std::shared_future<void> Started = Go.get_future().share();
    for (int Part = 0; Part < Parts - 1; ++Part)
      Tasks.Add(
        [Started, &Ended] {
          Started.wait();
          ++Ended;
          return 0;
        },
        [](int) {});
    Go.set_value();
  }
  EXPECT_EQ(Ended, Parts - 1);
}

} // namespace
