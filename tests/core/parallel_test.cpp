// Work on several threads: every task runs once, and a failure comes back to the caller once all
// tasks have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "uUtils.h"

namespace {

TEST(Parallel, EveryTaskRunsOnceAndFailuresComeBack) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{7}}) {
        std::vector<std::atomic<int>> runs(count);
        RunInParallel(count, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i], 1) << i << " of " << count;
    }
    std::atomic<int> ended{0};
    EXPECT_THROW(RunInParallel(5,
                               [&](size_t i) {
                                   if (i == 3) throw std::runtime_error("fault");
                                   ++ended;
                               }),
                 std::runtime_error);
    EXPECT_EQ(ended, 4);
    EXPECT_GE(ParallelThreads(), size_t{1});
}

}  // namespace
