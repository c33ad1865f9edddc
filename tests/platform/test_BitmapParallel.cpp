#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Parallel.h"

namespace {

class ParallelRows : public testing::Test {
  protected:
    void TearDown() override { Parallel::setThreadCount(0); }
};

constexpr std::size_t WIDE = Parallel::MIN_PARALLEL_PIXELS;  // one row is enough work

TEST_F(ParallelRows, BandsCoverEveryRowExactlyOnce) {
    for (int threads : {1, 2, 5, 16}) {
        Parallel::setThreadCount(threads);
        for (int rows : {1, 3, 7, 64, 1001}) {
            std::vector<std::atomic<int>> seen(rows);
            Parallel::forRows(rows, WIDE, [&](int first, int end) {
                ASSERT_LT(first, end);
                for (int r = first; r < end; ++r)
                    ++seen[r];
            });
            for (int r = 0; r < rows; ++r)
                ASSERT_EQ(seen[r].load(), 1) << rows << " rows, " << threads;
        }
    }
}

TEST_F(ParallelRows, SmallWorkAndOneThreadStayOnTheCaller) {
    const auto caller = std::this_thread::get_id();
    std::set<std::thread::id> ids;
    std::mutex mutex;
    auto record = [&](int, int) {
        std::lock_guard lock(mutex);
        ids.insert(std::this_thread::get_id());
    };
    Parallel::setThreadCount(8);
    Parallel::forRows(100, 10, record);
    Parallel::setThreadCount(1);
    Parallel::forRows(100, WIDE, record);
    EXPECT_EQ(ids, std::set<std::thread::id>{caller});
}

TEST_F(ParallelRows, NothingToDoForNoRows) {
    bool called = false;
    Parallel::forRows(0, WIDE, [&](int, int) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(ParallelRows, ABandsExceptionReachesTheCaller) {
    Parallel::setThreadCount(4);
    EXPECT_THROW(Parallel::forRows(40, WIDE,
                                   [](int first, int end) {
                                       if (first <= 20 && 20 < end)
                                           throw std::runtime_error("band");
                                   }),
                 std::runtime_error);
    // The pool still works afterwards.
    std::atomic<int> rows{0};
    Parallel::forRows(40, WIDE, [&](int first, int end) { rows += end - first; });
    EXPECT_EQ(rows.load(), 40);
}

TEST_F(ParallelRows, NestedAndConcurrentCallsFinish) {
    Parallel::setThreadCount(4);
    std::atomic<long> total{0};
    auto nested = [&] {
        Parallel::forRows(8, WIDE, [&](int first, int end) {
            for (int r = first; r < end; ++r) {
                Parallel::forRows(10, WIDE, [&](int a, int b) { total += b - a; });
            }
        });
    };
    std::thread other(nested);
    nested();
    other.join();
    EXPECT_EQ(total.load(), 2 * 8 * 10);
}

TEST_F(ParallelRows, ThreadCountDefaultsToTheHardware) {
    Parallel::setThreadCount(3);
    EXPECT_EQ(Parallel::threadCount(), 3);
    Parallel::setThreadCount(0);
    EXPECT_GE(Parallel::threadCount(), 1);
    EXPECT_EQ(Parallel::threadCount(), int(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
