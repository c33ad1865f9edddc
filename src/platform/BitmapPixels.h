#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Where the words of bitmaps and the working buffers of their operations
// live. It differs from the standard allocator in three ways, all for speed:
// - elements that a vector grows by are left unset rather than zeroed,
//   since every operation writes its pixels before it reads them and the
//   first write to fresh memory is what costs;
// - a buffer of several megabytes goes on huge pages where the system
//   offers them, which makes its first touch several times cheaper;
// - a mid-sized buffer freed on a thread is kept, up to a few megabytes in
//   all, for that thread's next request of the same size, so that passes
//   repeated on small images do not fault fresh pages in on every call.
namespace pixelStorage {

void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;

}  // namespace pixelStorage

template <typename T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() noexcept = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(pixelStorage::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { pixelStorage::release(p, n * sizeof(T)); }

    // Default-initialisation: nothing is written for plain words.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const PixelAllocator<T>&, const PixelAllocator<U>&) noexcept {
    return true;
}

using PixelVector = std::vector<uint32_t, PixelAllocator<uint32_t>>;

// Pixels compare with a plain vector of words, as callers often hold them.
inline bool operator==(const PixelVector& pixels, const std::vector<uint32_t>& words) {
    return std::equal(pixels.begin(), pixels.end(), words.begin(), words.end());
}
