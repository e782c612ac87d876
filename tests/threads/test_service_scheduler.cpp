// The services' scheduler: what is due runs in (due time, scheduling) order at the pump, on
// the worker or the frame thread as asked; work scheduled meanwhile waits for the next pump;
// cancelled work never runs; a throwing callback is reported and the rest still run.
#include "platform/core/Log.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Thread = rf::ServiceScheduler::Thread;

// Collects the names of callbacks in the order they ran. The lock is needed because the worker and
// the frame thread both add to the same list.
struct Order {
    std::mutex lock;
    std::vector<std::string> seen;
    void Add(std::string what) {
        std::lock_guard guard(lock);
        seen.push_back(std::move(what));
    }
    // Empties the list as it reads it, so each check sees only what ran since the previous one.
    std::vector<std::string> Take() {
        std::lock_guard guard(lock);
        return std::exchange(seen, {});
    }
};

// Runs the same schedule with and without a worker. Without one, work asked for on the worker runs
// on the pumping thread in the same order, so only the thread tags differ.
TEST(ServiceScheduler, DueWorkRunsInOrderOnTheThreadAskedAndLaterWorkWaits) {
    for (bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "with a worker thread" : "without one (the browser)");
        rf::ServiceScheduler scheduler(worker);
        const auto frameThread = std::this_thread::get_id();
        Order order;
        auto on = [&](const char* name) {
            return [&, name] {
                const bool offFrame = std::this_thread::get_id() != frameThread;
                order.Add(std::string(name) + (offFrame ? "@worker" : "@frame"));
            };
        };
        // Scheduled out of time order on purpose: b is asked for first, but a is due at 0.2 and
        // must run before it.
        scheduler.After(0.5, Thread::Worker, on("b"));
        scheduler.After(0.2, Thread::Frame, on("a"));
        scheduler.After(0.5, Thread::Frame, on("c")); // same time as b: scheduled after it
        const auto dropped = scheduler.After(0.3, Thread::Worker, on("never"));
        scheduler.After(0.5, Thread::Worker, [&] {
            order.Add("d");
            scheduler.After(0.0, Thread::Worker, on("next")); // due now, but waits for the next pump
        });
        // Cancel answers true only while the work is still waiting, so the second call on the same
        // ticket gives false.
        EXPECT_TRUE(scheduler.Cancel(dropped));
        EXPECT_FALSE(scheduler.Cancel(dropped));
        scheduler.Pump(0.1);
        EXPECT_TRUE(order.Take().empty());
        // Pump takes a point in time, not a step: after 0.1 and 0.6 the clock reads 0.6, not 0.7.
        // The list is read straight afterwards, so Pump must also have waited for the worker's
        // share.
        scheduler.Pump(0.6);
        const std::string b = worker ? "b@worker" : "b@frame";
        EXPECT_EQ(order.Take(), (std::vector<std::string>{"a@frame", b, "c@frame", "d"}));
        EXPECT_DOUBLE_EQ(scheduler.Now(), 0.6);
        // The clock does not move, yet the work d scheduled now runs, because it was due already
        // and only waited for another pump.
        scheduler.Pump(0.6);
        EXPECT_EQ(order.Take(), (std::vector<std::string>{worker ? "next@worker" : "next@frame"}));
        EXPECT_EQ(scheduler.Pending(), 0u);
    }
}

TEST(ServiceScheduler, WorkCancelledByEarlierWorkOfTheSamePumpNeverRuns) {
    rf::ServiceScheduler scheduler;
    int owner = 0;
    Order order;
    // Filled in after the first callback is scheduled but before the pump. The callback holds it
    // by reference and so cancels the real ticket.
    rf::ServiceScheduler::Ticket later = 0;
    scheduler.After(1.0, Thread::Worker, [&] {
        order.Add("first");
        EXPECT_TRUE(scheduler.Cancel(later));
        // Drops everything tagged with this address, both the work due in this pump and the item
        // due at 2.0.
        scheduler.CancelOwner(&owner);
    });
    later = scheduler.After(1.0, Thread::Worker, [&] { order.Add("cancelled"); });
    scheduler.After(
        1.0, Thread::Frame, [&] { order.Add("owned"); }, &owner);
    scheduler.After(1.0, Thread::Worker, [&] { order.Add("last"); });
    scheduler.After(
        2.0, Thread::Worker, [&] { order.Add("owned later"); }, &owner);
    // Time 5.0 makes all five items due at once, so only the cancelling can keep three of them
    // from running.
    scheduler.Pump(5.0);
    EXPECT_EQ(order.Take(), (std::vector<std::string>{"first", "last"}));
    // A second pump shows that the cancelled work was dropped and not merely put off.
    scheduler.Pump(6.0);
    EXPECT_TRUE(order.Take().empty());
}

TEST(ServiceScheduler, AThrowingCallbackIsReportedAndTheRestStillRun) {
    rf::Log::SetConsoleLevel(rf::LogType::Exception);
    std::atomic<int> reports{0};
    const int token = rf::Log::AddListener([&](const rf::LogMessage& m) {
        if (m.type == rf::LogType::Exception) ++reports;
    });
    rf::ServiceScheduler scheduler;
    std::atomic<int> ran{0};
    // An exception leaving a thread's function would end the program, so the scheduler has to
    // catch it around each callback.
    scheduler.After(0.0, Thread::Worker, [] { throw std::runtime_error("callback failed"); });
    scheduler.After(0.0, Thread::Worker, [&] { ++ran; });
    scheduler.Pump(0.0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(reports.load(), 1);
    // The listener refers to the local counter and must be gone before that goes out of scope.
    rf::Log::RemoveListener(token);
    rf::Log::SetConsoleLevel(rf::LogType::Info);
}

} // namespace
