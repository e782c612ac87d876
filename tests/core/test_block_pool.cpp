// The block pool engine objects live in: blocks go to the next object of their size, large
// ones stay with the heap, and what it keeps is bounded.
#include "platform/core/BlockPool.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace rf;

namespace {

struct Small : Behaviour<Small> {
    int value = 0;
};
struct Large : Behaviour<Large> {
    char payload[2 * blocks::kLargestPooled] = {};
};

TEST(BlockPool, AGoneObjectsBlockGoesToTheNextObjectOfItsSizeAndLargeOnesToTheHeap) {
    if (!blocks::Pooling()) GTEST_SKIP() << "blocks come from the heap under the address sanitizer";
    rftest::EngineHarness h;
    GameObject& first = h.scene().CreateObject("first");
    const void* smallBlock = &first.AddComponent<Small>();
    const void* objectBlock = &first;
    const size_t keptWhileAlive = blocks::KeptBytes();
    h.engine.Destroy(first);
    h.Step();
    EXPECT_GE(blocks::KeptBytes(), keptWhileAlive + sizeof(GameObject) + sizeof(Small));
    // The next game object and the next component of the same size take those blocks.
    GameObject& second = h.scene().CreateObject("second");
    EXPECT_EQ(static_cast<const void*>(&second), objectBlock);
    EXPECT_EQ(static_cast<const void*>(&second.AddComponent<Small>()), smallBlock);

    // A component past the largest pooled size is the heap's: giving it back keeps nothing.
    Large& large = second.AddComponent<Large>();
    const size_t keptBefore = blocks::KeptBytes();
    h.engine.Destroy(large);
    h.Step();
    EXPECT_EQ(blocks::KeptBytes(), keptBefore);
}

TEST(BlockPool, SizesShareABlockWithinTheirStepAndTheKeptBytesAreBounded) {
    if (!blocks::Pooling()) GTEST_SKIP() << "blocks come from the heap under the address sanitizer";
    void* block = blocks::Take(40);
    blocks::Give(block, 40);
    void* sameStep = blocks::Take(33); // 33..48 bytes share one step
    EXPECT_EQ(sameStep, block);
    void* nextStep = blocks::Take(49);
    EXPECT_NE(nextStep, block);
    blocks::Give(sameStep, 33);
    blocks::Give(nextStep, 49);

    // Far more freed bytes than the bound: the rest goes back to the heap.
    std::vector<void*> taken;
    for (size_t bytes = 0; bytes < 2 * blocks::kKeptBytesLimit; bytes += blocks::kLargestPooled)
        taken.push_back(blocks::Take(blocks::kLargestPooled));
    for (void* each : taken) blocks::Give(each, blocks::kLargestPooled);
    EXPECT_LE(blocks::KeptBytes(), blocks::kKeptBytesLimit);
    EXPECT_GT(blocks::KeptBytes(), blocks::kKeptBytesLimit - blocks::kLargestPooled);
}

} // namespace
