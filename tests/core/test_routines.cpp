// Resumable routines: waits, stopping, nesting and being driven from two places.
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

using namespace rf;

namespace {

// An empty component: the tests only need something on a scene object that can start routines.
struct Host : Behaviour<Host> {};

// Counts before it waits, so the counter runs one ahead of the frames waited, and after the last
// count one more frame passes before the routine is done. The coroutine keeps a reference to the
// counter, which must outlive it.
Routine CountFrames(int& counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++counter;
        co_await NextFrame{};
    }
}

Routine AfterGameSeconds(bool& done, float seconds) {
    co_await WaitForSeconds{seconds};
    done = true;
}

Routine AfterRealSeconds(bool& done, float seconds) {
    co_await WaitForSecondsRealtime{seconds};
    done = true;
}

} // namespace

TEST(Routines, FirstStepRunsAtOnceThenOncePerFrame) {
    rftest::EngineHarness h;
    Host& host = h.scene().CreateObject("host").AddComponent<Host>();
    int counter = 0;
    Routine routine = host.StartCoroutine(CountFrames(counter, 3));
    EXPECT_EQ(counter, 1);
    h.Step();
    EXPECT_EQ(counter, 2);
    // Two more frames would finish the routine; the spare ones show that a finished routine is not
    // resumed.
    h.Step(5);
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(routine.Done());
}

TEST(Routines, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeWaits) {
    rftest::EngineHarness h;
    Host& host = h.scene().CreateObject("host").AddComponent<Host>();
    bool game = false, real = false;
    host.StartCoroutine(AfterGameSeconds(game, 0.5f));
    host.StartCoroutine(AfterRealSeconds(real, 0.5f));
    Time::SetTimeScale(0.0f);
    // Sixty frames are one real second, twice the wait, while game time stands still.
    h.Step(60);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    Time::SetTimeScale(1.0f);
    // Half a second is 30 frames; the extra one absorbs rounding in the summed frame times.
    h.Step(31);
    EXPECT_TRUE(game);
}

TEST(Routines, AwaitedFromTwoDriversTheBodyRunsOnce) {
    rftest::EngineHarness h;
    Host& a = h.scene().CreateObject("a").AddComponent<Host>();
    Host& b = h.scene().CreateObject("b").AddComponent<Host>();
    int counter = 0;
    Routine shared = CountFrames(counter, 4);
    // The lambda captures nothing and takes the routine by value, so the handle lives in the
    // coroutine's own frame across the await.
    auto waiter = [](Routine inner, int& finished) -> Routine {
        co_await inner;
        ++finished;
    };
    int finished = 0;
    a.StartCoroutine(shared);
    b.StartCoroutine(waiter(shared, finished));
    b.StartCoroutine(shared);
    // Two starts and one await share one body, and only the first of them ran it to its first
    // wait.
    EXPECT_EQ(counter, 1);
    h.Step(10);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(finished, 1);
}

TEST(Routines, WaitsForConditionsEndOfFrameAndNestedRoutines) {
    rftest::EngineHarness h;
    Host& host = h.scene().CreateObject("host").AddComponent<Host>();
    bool flag = false;
    std::vector<std::string> order;
    auto body = [](bool& gate, std::vector<std::string>& log) -> Routine {
        co_await WaitUntil{[&gate] { return gate; }};
        log.push_back("condition");
        co_await EndOfFrame{};
        log.push_back("end of frame");
        // This local lives in the outer coroutine's frame, which stays alive while the nested
        // routine writes to it.
        int inner = 0;
        co_await CountFrames(inner, 2);
        log.push_back("nested " + std::to_string(inner));
    };
    host.StartCoroutine(body(flag, order));
    h.Step(3);
    EXPECT_TRUE(order.empty());
    flag = true;
    // One frame covers both entries: the condition is met during the frame and the end-of-frame
    // wait resumes later in that same frame.
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"condition", "end of frame"}));
    h.Step(3);
    EXPECT_EQ(order.back(), "nested 2");
}

TEST(Routines, DeactivatingOrDestroyingTheObjectStopsItsRoutines) {
    rftest::EngineHarness h;
    GameObject& first = h.scene().CreateObject("first");
    GameObject& second = h.scene().CreateObject("second");
    int a = 0, b = 0;
    first.AddComponent<Host>().StartCoroutine(CountFrames(a, 100));
    second.AddComponent<Host>().StartCoroutine(CountFrames(b, 100));
    h.Step(2);
    // Both counters stand at 3 here: one from the start and two from the frames.
    first.SetActive(false);
    Destroy(second);
    h.Step(5);
    // Reactivating must not revive the stopped routine, so a stays at 3 through the next five
    // frames.
    first.SetActive(true);
    h.Step(5);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
}

TEST(Routines, AFailureInTheFirstStepReachesTheCallerAndLaterOnesAreLogged) {
    rftest::EngineHarness h;
    Host& host = h.scene().CreateObject("host").AddComponent<Host>();
    auto failsAtOnce = []() -> Routine {
        throw std::runtime_error("boom");
        // Never reached, but it makes the lambda a coroutine. Without it the throw would happen
        // while the argument is evaluated, before StartCoroutine is entered.
        co_return;
    };
    EXPECT_THROW(host.StartCoroutine(failsAtOnce()), std::runtime_error);
    std::vector<std::string> logged;
    const int token = Log::AddListener([&](const LogMessage& m) {
        if (m.type == LogType::Exception) logged.emplace_back(m.message);
    });
    Log::SetConsoleLevel(LogType::Error);
    auto failsLater = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("later");
    };
    host.StartCoroutine(failsLater());
    // The first frame resumes the routine into its throw; Step itself must return normally, with
    // the failure turned into a log entry.
    h.Step(2);
    // The listener holds a reference to a local, and the fatal assertion below can leave the test
    // early, so the removal comes first.
    Log::RemoveListener(token);
    Log::SetConsoleLevel(LogType::Info);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("later"), std::string::npos);
}
