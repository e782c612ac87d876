// Engines on threads of their own share the block pool: no block is ever handed to two holders.
#include "platform/core/BlockPool.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(BlockPoolThreads, ThreadsTakingAndGivingBlocksNeverShareOne) {
    constexpr int kThreads = 4, kRounds = 2000, kHeld = 16;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &faults] {
            void* held[kHeld];
            for (int round = 0; round < kRounds; ++round) {
                // Each holder writes its own mark through the whole block and reads it back.
                for (int i = 0; i < kHeld; ++i) {
                    const size_t size = size_t(16 + 16 * ((i + round) % 8));
                    auto* bytes = static_cast<unsigned char*>(rf::blocks::Take(size));
                    for (size_t b = 0; b < size; ++b) bytes[b] = static_cast<unsigned char>(t * 31 + i);
                    held[i] = bytes;
                }
                for (int i = 0; i < kHeld; ++i) {
                    const size_t size = size_t(16 + 16 * ((i + round) % 8));
                    const auto* bytes = static_cast<const unsigned char*>(held[i]);
                    for (size_t b = 0; b < size; ++b)
                        if (bytes[b] != static_cast<unsigned char>(t * 31 + i)) ++faults[size_t(t)];
                    rf::blocks::Give(held[i], size);
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
}

} // namespace
