// The room made on the main heap for a window's start-up: there while it lasts, and the heap
// grows by its usual slack again once it is released.
#include "app/StartupHeap.hpp"

#include <gtest/gtest.h>

// Only where glibc's own allocator serves malloc (a sanitizer brings its own, which never
// moves the break).
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) &&                            \
    !defined(__SANITIZE_THREAD__)
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBlock = 100 * 1024; // small enough to come from the heap, not a mapping of its own

char* Break() {
    return static_cast<char*>(sbrk(0));
}

// Takes blocks until the heap grows; returns by how much it grew (the blocks are kept).
ptrdiff_t GrowthWhenFull(std::vector<void*>& blocks) {
    char* const before = Break();
    while (Break() == before && blocks.size() < 4096) blocks.push_back(std::malloc(kBlock));
    return Break() - before;
}

TEST(StartupHeap, ServesTheStartFromRoomMadeOnceAndGrowsAsUsualAfterRelease) {
    constexpr size_t kRoom = 8u << 20;
    std::vector<void*> blocks;
    blocks.reserve(4096);
    char* const start = Break();
    app::StartupHeap heap(kRoom);
    char* const grown = Break();
    EXPECT_GT(size_t(grown - start), kRoom / 2) << "grown once, by about the room asked for";
    for (int i = 0; i < 40; ++i) blocks.push_back(std::malloc(kBlock));
    EXPECT_EQ(Break(), grown) << "4 MB of small blocks fit in the room made";

    heap.Release();
    EXPECT_LT(GrowthWhenFull(blocks), ptrdiff_t(1u << 20))
        << "after the start-up the heap grows by its usual slack";
    for (void* block : blocks) std::free(block);
}

} // namespace
#endif
