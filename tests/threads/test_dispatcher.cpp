// Work handed from other threads to the frame thread. Also run under the thread sanitizer.
#include "game/services/MainThreadDispatcher.hpp"
#include "support/EngineHarness.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using game::MainThreadDispatcher;

namespace {

// Enqueues callbacks from workers and from the test's own thread, then steps a headless engine to
// see when, where and in what order they run. Enqueue only stores the item; a dispatcher component
// runs it during a frame. When no dispatcher is registered, a call on the frame thread makes one,
// while a call from another thread throws. The fixture counts logged exceptions, which is how a
// throwing item becomes visible.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        rf::Log::SetConsoleLevel(rf::LogType::Error);
        token = rf::Log::AddListener([this](const rf::LogMessage& m) {
            if (m.type == rf::LogType::Exception) exceptions.fetch_add(1);
        });
    }
    void TearDown() override {
        rf::Log::RemoveListener(token);
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }
    MainThreadDispatcher& MakeDispatcher() {
        return h.scene().CreateObject("dispatcher").AddComponent<MainThreadDispatcher>();
    }

    rftest::EngineHarness h;
    // Atomic because the listener can run on a worker, as it does when Enqueue fails there.
    std::atomic<int> exceptions{0};
    int token = 0;
};

} // namespace

TEST_F(Dispatcher, WorkerActionRunsOnceOnTheFrameThreadAfterEarlierItems) {
    MakeDispatcher();
    const auto frameThread = std::this_thread::get_id();
    std::vector<int> order;
    std::thread::id ranOn;
    MainThreadDispatcher::Enqueue([&] { order.push_back(1); });
    std::thread worker([&] {
        MainThreadDispatcher::Enqueue([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    // Joined before any frame runs, so both items are queued and their order is fixed.
    worker.join();
    EXPECT_TRUE(order.empty());
    // Three frames instead of one, so an item that was run again would show up as an extra entry.
    h.Step(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, frameThread);
}

TEST_F(Dispatcher, ManyWorkersWhileFramesRun) {
    MakeDispatcher();
    std::atomic<int> enqueued{0};
    // A plain int is enough because the items run on the frame thread, inside Step; running one
    // elsewhere would be a data race.
    int ran = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                MainThreadDispatcher::Enqueue([&ran] { ++ran; });
                // Counted after Enqueue returns, so a total of 200 (4 workers with 50 items each)
                // means that every item is in the queue.
                enqueued.fetch_add(1);
            }
        });
    while (enqueued.load() < 200) h.Step();
    for (auto& worker : workers) worker.join();
    // Picks up items that were queued after the dispatcher's pass in the last frame of the loop.
    h.Step();
    EXPECT_EQ(ran, 200);
}

TEST_F(Dispatcher, OffThreadWithoutADispatcherLogsTheFailureAndRaisesNotFound) {
    std::string error;
    std::thread worker([&] {
        // Caught inside the worker, because an exception that leaves a thread's function ends the
        // whole program.
        try {
            MainThreadDispatcher::Enqueue([] {});
        } catch (const game::DispatcherNotFound& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(error, MainThreadDispatcher::kNotFoundMessage);
    EXPECT_EQ(exceptions.load(), 1); // the existence check tried to make one and logged why it could not
    // The queue stayed empty: a dispatcher made now has nothing to run.
    int ran = 0;
    MainThreadDispatcher::Enqueue([&] { ++ran; });
    h.Step();
    EXPECT_EQ(ran, 1);
}

TEST_F(Dispatcher, OnTheFrameThreadAPersistentDispatcherIsMadeOnDemand) {
    int ran = 0;
    MainThreadDispatcher::Enqueue([&] { ++ran; });
    rf::GameObject* made = rf::GameObject::Find("MainThreadDispatcher");
    ASSERT_NE(made, nullptr);
    // The persistent scene is expected here, not the active one where MakeDispatcher puts its
    // object.
    EXPECT_EQ(&made->scene(), &h.engine.scenes().PersistentScene());
    h.Step();
    EXPECT_EQ(ran, 1);
}

TEST_F(Dispatcher, AnItemEnqueuedDuringThePassRunsInTheSamePass) {
    MakeDispatcher();
    std::vector<std::string> order;
    MainThreadDispatcher::Enqueue([&] {
        order.push_back("outer");
        MainThreadDispatcher::Enqueue([&] { order.push_back("inner"); });
    });
    // A single step has to run both items, so the pass continues until the queue is empty instead
    // of stopping at its initial length.
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(Dispatcher, AFailingItemLeavesTheItemsBehindItForTheNextTick) {
    MakeDispatcher();
    int ran = 0;
    MainThreadDispatcher::Enqueue([] { throw std::runtime_error("item failed"); });
    MainThreadDispatcher::Enqueue([&] { ++ran; });
    h.Step();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(exceptions.load(), 1);
    h.Step();
    // The failed item must have left the queue: had it stayed at the front, it would throw again
    // and ran would still be 0.
    EXPECT_EQ(ran, 1);
}

TEST_F(Dispatcher, TwoDispatchersRunEachItemOnceAndDestroyingEitherClearsTheRegistration) {
    MainThreadDispatcher& first = MakeDispatcher();
    MainThreadDispatcher& second = MakeDispatcher();
    int ran = 0;
    for (int i = 0; i < 3; ++i) MainThreadDispatcher::Enqueue([&] { ++ran; });
    h.Step();
    // Both dispatchers tick in this frame, yet the count is 3 and not 6, since they draw from one
    // queue.
    EXPECT_EQ(ran, 3);
    rf::Destroy(second.gameObject());
    h.Step();
    // The registration is gone although the registered one lives; the next use makes another.
    EXPECT_TRUE(rf::Ref<MainThreadDispatcher>(first));
    MainThreadDispatcher::Enqueue([&] { ++ran; });
    std::vector<MainThreadDispatcher*> all;
    h.engine.FindObjectsOfType(all);
    // The surviving first dispatcher and the one that the last Enqueue made.
    EXPECT_EQ(all.size(), 2u);
    h.Step();
    EXPECT_EQ(ran, 4);
}
