#include "app/StartupHeap.hpp"

#if defined(__GLIBC__) && defined(__linux__)
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#endif

namespace app {

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_POPULATE_WRITE)

namespace {
constexpr int kUsualTopPad = 128 * 1024; // glibc's default slack at the heap's top
constexpr size_t kBlock = 100 * 1024;    // below the mmap threshold main sets, so taken from the heap
constexpr size_t kMaxBlocks = 64;

char* Break() {
    return static_cast<char*>(sbrk(0));
}
} // namespace

StartupHeap::StartupHeap(size_t bytes) {
    // Every growth of the heap now adds this much, and a trim keeps it: taking blocks until the
    // break moves grows it once; giving them back leaves the space as the heap's free top.
    mallopt(M_TOP_PAD, int(bytes));
    grown_ = true;
    char* const before = Break();
    std::vector<void*> blocks;
    blocks.reserve(kMaxBlocks);
    while (Break() == before && blocks.size() < kMaxBlocks) blocks.push_back(std::malloc(kBlock));
    for (void* block : blocks) std::free(block);
    char* const after = Break();
    if (after <= before) return;
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    char* const first =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(before) + pageSize - 1) & ~(pageSize - 1));
    if (after <= first) return;
    // Maps the pages as a write would, without writing: safe beside the allocator's own use.
    // A range shrunk meanwhile only makes the request fail.
    worker_ =
        std::thread([first, length = size_t(after - first)] { madvise(first, length, MADV_POPULATE_WRITE); });
}

void StartupHeap::Release() {
    if (worker_.joinable()) worker_.join();
    if (grown_) mallopt(M_TOP_PAD, kUsualTopPad);
    grown_ = false;
}

#else

StartupHeap::StartupHeap(size_t) {}
void StartupHeap::Release() {}

#endif

StartupHeap::~StartupHeap() {
    Release();
}

} // namespace app
