#pragma once
// Storage for engine objects and their small lists: blocks in sizes of 16-byte steps up to
// 4 KiB, each handed back to the pool when its object goes and given to the next object of that
// size. A level's objects take the places of the last level's, so once a level has been played,
// loading the next one takes nothing from the heap for them.
//
// Shared by every engine of the process (engines may run on threads of their own), as the heap
// is. Freed blocks are kept up to a bound; past it they go back to the heap. Under the address
// sanitizer every block comes from the heap and goes back to it, so that a use after free is
// still caught.
#include <cstddef>
#include <new>

namespace rf::blocks {

inline constexpr std::size_t kLargestPooled = 4096;
// Bytes of freed blocks kept for later objects at most.
inline constexpr std::size_t kKeptBytesLimit = std::size_t(4) << 20;

// Whether blocks are pooled in this build (not under the address sanitizer).
bool Pooling();

// A block of at least `size` bytes, aligned as operator new aligns.
void* Take(std::size_t size);
// Gives back a block that Take(size) returned, with that same size.
void Give(void* block, std::size_t size) noexcept;

// Bytes of freed blocks waiting for the next objects (for tests and tools).
std::size_t KeptBytes();

// An allocator over the pool for the lists engine objects hold (a game object's components, a
// transform's children).
template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(Take(count * sizeof(T))); }
    void deallocate(T* items, std::size_t count) noexcept { Give(items, count * sizeof(T)); }
    template <class U>
    friend bool operator==(const PooledAllocator&, const PooledAllocator<U>&) noexcept {
        return true;
    }
};

} // namespace rf::blocks
