#pragma once
// The main thread's heap made ready for a window's start-up. Opening the GL context, linking
// the first program and compiling the first draw's code take some ten megabytes of small
// blocks from that heap, and the kernel hands its fresh pages over one fault at a time, which
// costs the main thread milliseconds. Instead the heap's top is grown once, up front, and a
// worker has the kernel map its pages while the window starts, leaving their contents alone
// (the allocator may be handing them out meanwhile). Linux with glibc only (elsewhere it does
// nothing); a kernel without that request leaves the pages to fault in as before.
#include <cstddef>
#include <thread>

namespace app {

class StartupHeap final {
public:
    explicit StartupHeap(size_t bytes);
    ~StartupHeap();
    StartupHeap(const StartupHeap&) = delete;
    StartupHeap& operator=(const StartupHeap&) = delete;

    // The start-up is over: the heap's top goes back to the allocator's usual slack, so memory
    // freed later is returned as before.
    void Release();

private:
    std::thread worker_;
    [[maybe_unused]] bool grown_ = false; // unused where the heap is left alone
};

} // namespace app
