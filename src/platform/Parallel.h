#pragma once

#include <cstddef>
#include <functional>

// A row-band parallel loop for the engine's whole-bitmap passes. Bands are
// contiguous ranges of rows; callers write each row from its inputs alone,
// so results never depend on how many threads share the work.
class Parallel {
  public:
    // Calls body(firstRow, endRow) over bands covering [0, rows), on up to
    // threadCount() threads, the calling thread included. Work below about a
    // quarter of a million pixels (rows × pixelsPerRow) runs on the caller
    // alone, where starting threads would cost more than it saves. A call
    // made from inside a band runs serially. Returns when every band is done;
    // the first exception a band throws is rethrown here.
    static void forRows(int rows, std::size_t pixelsPerRow,
                        const std::function<void(int, int)>& body);

    // Threads a loop may use; 1 keeps all work on the caller, 0 (or less)
    // restores the default: the hardware's thread count.
    static void setThreadCount(int count);
    static int threadCount();

    // Work, in pixels, from which a loop is split across threads.
    static constexpr std::size_t MIN_PARALLEL_PIXELS = std::size_t(1) << 18;
};
