/*
 * Keeps freed blocks in singly linked lists, one per size step, with the links stored in the
 * blocks themselves. Take pops the head of the list for its size and asks the heap when that list
 * is empty; Give pushes onto the same list until the byte bound is reached. One spin lock guards
 * the lists and the byte count together. With the address sanitizer the free functions bypass all
 * this and call operator new and delete.
 */
#include "platform/core/BlockPool.hpp"

#include <array>
#include <atomic>
#include <thread>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define RF_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RF_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace rf::blocks {
#if !defined(RF_BLOCKS_FROM_HEAP)
namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargestPooled / kStep;
static_assert(kStep >= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a step keeps operator new's alignment");

struct FreeBlock {
    FreeBlock* next;
};

// One lock for all sizes: objects are made and destroyed on each engine's frame thread, so it
// is nearly always free, and taking it costs one atomic exchange.
class Pool {
public:
    void* Take(std::size_t size) {
        if (size == 0 || size > kLargestPooled) return ::operator new(size);
        // Sizes 1 to 16 give index 0, 17 to 32 give 1 and 4096 gives 255, the last list. Zero
        // would wrap around here, so it is sent to the heap above.
        const std::size_t index = (size - 1) / kStep;
        {
            Lock lock(busy_);
            if (FreeBlock* block = free_[index]) {
                free_[index] = block->next;
                keptBytes_ -= (index + 1) * kStep;
                return block;
            }
        }
        // Allocates the whole step, as a block first taken for 20 bytes may later serve a request
        // for 32. The lock is already released, so a slow heap call holds up no other thread.
        return ::operator new((index + 1) * kStep);
    }

    void Give(void* block, std::size_t size) noexcept {
        if (!block) return;
        if (size == 0 || size > kLargestPooled) {
            ::operator delete(block);
            return;
        }
        const std::size_t index = (size - 1) / kStep;
        const std::size_t bytes = (index + 1) * kStep;
        {
            Lock lock(busy_);
            if (keptBytes_ + bytes <= kKeptBytesLimit) {
                // The link overwrites the first bytes of the block, whose object is gone by now.
                auto* freed = static_cast<FreeBlock*>(block);
                freed->next = free_[index];
                free_[index] = freed;
                keptBytes_ += bytes;
                return;
            }
        }
        ::operator delete(block);
    }

    std::size_t keptBytes() {
        Lock lock(busy_);
        return keptBytes_;
    }

private:
    class Lock {
    public:
        explicit Lock(std::atomic_flag& flag) : flag_(flag) {
            while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        ~Lock() { flag_.clear(std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    std::atomic_flag busy_;
    std::array<FreeBlock*, kClasses> free_{};
    std::size_t keptBytes_ = 0;
};

// Made before any code runs and with nothing to tear down: objects destroyed during static
// destruction still give their blocks back.
constinit Pool thePool;
static_assert(std::is_trivially_destructible_v<Pool>);

Pool& ThePool() {
    return thePool;
}

} // namespace
#endif

#if defined(RF_BLOCKS_FROM_HEAP)
bool Pooling() {
    return false;
}
void* Take(std::size_t size) {
    return ::operator new(size);
}
// The size only serves to find a list, and this build keeps none.
void Give(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
std::size_t KeptBytes() {
    return 0;
}
#else
bool Pooling() {
    return true;
}
void* Take(std::size_t size) {
    return ThePool().Take(size);
}
void Give(void* block, std::size_t size) noexcept {
    ThePool().Give(block, size);
}
std::size_t KeptBytes() {
    return ThePool().keptBytes();
}
#endif

} // namespace rf::blocks
