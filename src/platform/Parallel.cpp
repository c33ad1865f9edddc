/*
 * Splits a loop over rows into bands and shares them between the calling thread and a pool that
 * grows on demand. forRows decides whether splitting pays, builds a Job and hands it to the Pool,
 * which queues one reference per helper and then works on the job itself. Threads claim bands from
 * an atomic counter, so a fast thread simply takes more of them. The caller sleeps until the last
 * band is counted done, then rethrows the first stored exception.
 */
#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One forRows call: bands are claimed by index from an atomic counter, so
// the caller and any idle pool thread share them.
struct Job {
    // Points at the caller's function, which outlives its use: forRows returns only when all bands
    // are done, and a helper arriving later finds no band to claim.
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr error;

    // Runs bands until none is left; true when this call finished the last one.
    void work() {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
            // Neighbouring bands share a bound, so no row is lost or repeated: 10 rows in 4 bands
            // give 0-2, 2-5, 5-7 and 7-10, each end excluded. The product is taken in 64 bits so
            // it cannot overflow.
            const int first = int((long long)rows * band / bands);
            const int end = int((long long)rows * (band + 1) / bands);
            try {
                (*body)(first, end);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
            }
            // A band that threw is counted too; otherwise the caller would wait forever.
            if (done.fetch_add(1) + 1 == bands) {
                // Taking the mutex keeps this wake-up from falling between the waiting caller's
                // test of the counter and its sleep, where it would be lost.
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

// Set for good on pool threads and on a caller while it works, so a nested forRows runs serially
// instead of waiting on the pool.
thread_local bool insideBand = false;

class Pool {
  public:
    static Pool& instance() {
        static Pool pool;
        return pool;
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Threads are added up to the largest helper count asked for and stay until the pool is
    // destroyed. The queue shares ownership of the job, since an entry may be picked up after the
    // caller has returned.
    void run(const std::shared_ptr<Job>& job, int helpers) {
        {
            std::lock_guard lock(mutex_);
            while (int(threads_.size()) < helpers)
                threads_.emplace_back([this] { loop(); });
            for (int i = 0; i < helpers; ++i)
                queue_.push_back(job);
        }
        wake_.notify_all();
        insideBand = true;
        job->work();
        insideBand = false;
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == job->bands; });
    }

  private:
    void loop() {
        insideBand = true;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Read once: the system answers from files, far too slowly for every loop.
int hardwareThreads() {
    // The library may answer 0 when it cannot tell, hence the floor of 1.
    static const int count = std::max(1, int(std::thread::hardware_concurrency()));
    return count;
}

std::atomic<int> chosenThreads{0};

}  // namespace

void Parallel::setThreadCount(int count) {
    chosenThreads.store(std::max(count, 0));
}

int Parallel::threadCount() {
    const int chosen = chosenThreads.load();
    return chosen > 0 ? chosen : hardwareThreads();
}

void Parallel::forRows(int rows, std::size_t pixelsPerRow,
                       const std::function<void(int, int)>& body) {
    if (rows <= 0) return;
    const int threads = std::min(threadCount(), rows);
    // With 400 pixels a row, 640 rows (256,000 pixels) stay on the caller, while 656 rows
    // (262,400) pass the limit of 262,144 and are split.
    if (threads <= 1 || insideBand || std::size_t(rows) * pixelsPerRow < MIN_PARALLEL_PIXELS) {
        body(0, rows);
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->rows = rows;
    // A few bands per thread even out uneven rows without costing much.
    job->bands = std::min(rows, threads * 4);
    // The caller is one of the threads, so 8 threads mean 7 helpers, and 1000 rows are cut into 32
    // bands.
    Pool::instance().run(job, threads - 1);
    if (job->error) std::rethrow_exception(job->error);
}
