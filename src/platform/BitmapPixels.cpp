#include "platform/BitmapPixels.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t PAGE = std::size_t(4) << 10;
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
// From this size on a buffer goes on huge pages; rounding it up to whole
// huge pages then wastes a third of it at worst.
constexpr std::size_t HUGE_FROM = std::size_t(4) << 20;
// Smaller buffers are left to the heap, which keeps them mapped.
constexpr std::size_t KEEP_FROM = std::size_t(16) << 10;
// What one thread may hold in freed buffers.
constexpr std::size_t KEEP_BYTES = std::size_t(8) << 20;
constexpr int KEEP_COUNT = 16;

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

struct Kept {
    void* block;
    std::size_t bytes;
};

// Plain data with no destructor, so that it stays usable while the
// thread's other objects are destroyed (a thread-local or static bitmap may
// be destroyed after the drain below).
thread_local Kept kept[KEEP_COUNT];
thread_local int keptCount = 0;
thread_local std::size_t keptBytes = 0;
thread_local bool draining = false;

// Gives the kept buffers back when the thread ends; from then on a freed
// buffer goes straight back too.
struct Drain {
    ~Drain() {
        draining = true;
        for (int i = 0; i < keptCount; ++i)
            ::operator delete(kept[i].block, kept[i].bytes);
        keptCount = 0;
        keptBytes = 0;
    }
};

// The drain starts with the thread's first buffer of a size worth keeping.
void startDrain() {
    [[maybe_unused]] static thread_local Drain drain;
}

bool keep(void* block, std::size_t bytes) {
    startDrain();
    if (draining || keptCount == KEEP_COUNT || keptBytes + bytes > KEEP_BYTES) return false;
    kept[keptCount++] = {block, bytes};
    keptBytes += bytes;
    return true;
}

// The most recently kept buffer of exactly this size, or null.
void* takeKept(std::size_t bytes) {
    startDrain();
    for (int i = keptCount - 1; i >= 0; --i) {
        if (kept[i].bytes != bytes) continue;
        void* block = kept[i].block;
        std::copy(kept + i + 1, kept + keptCount, kept + i);
        --keptCount;
        keptBytes -= bytes;
        return block;
    }
    return nullptr;
}

}  // namespace

void* pixelStorage::allocate(std::size_t bytes) {
    if (bytes >= HUGE_FROM) {
        const std::size_t whole = roundUp(bytes, HUGE_PAGE);
        void* block = ::operator new(whole, std::align_val_t(HUGE_PAGE));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Only a hint: where it is refused the pages are simply small.
        madvise(block, whole, MADV_HUGEPAGE);
#endif
        return block;
    }
    if (bytes >= KEEP_FROM) {
        const std::size_t whole = roundUp(bytes, PAGE);
        if (void* block = takeKept(whole)) return block;
        return ::operator new(whole);
    }
    return ::operator new(bytes);
}

void pixelStorage::release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes >= HUGE_FROM) {
        ::operator delete(block, roundUp(bytes, HUGE_PAGE), std::align_val_t(HUGE_PAGE));
        return;
    }
    if (bytes >= KEEP_FROM) {
        const std::size_t whole = roundUp(bytes, PAGE);
        if (!keep(block, whole)) ::operator delete(block, whole);
        return;
    }
    ::operator delete(block, bytes);
}
