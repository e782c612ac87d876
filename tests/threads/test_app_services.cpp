// The app services across threads: the dependency check completes on a worker and continues
// on the frame thread; the bootstrap's readiness, events and crash reports; the remote
// configuration's fetch outcomes. Also run under the thread sanitizer.
#include "game/services/GameFirebase.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/CrashReporter.hpp"
#include "support/EngineHarness.hpp"
#include "support/TempDir.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace {

using game::GameFirebase;
using Json = nlohmann::json;

// Runs the app services, the bootstrap component and the remote configuration with real worker
// threads, while the test itself plays the frame thread through the harness. Work finishes on a
// worker and its continuation waits for a frame, so the tests alternate WaitForWorkers with Step
// and then look at the captured log or at the JSON-lines files in the temporary folder. The
// services are process-wide state: the fixture configures them before each test and resets them
// afterwards. The captured log is shared between threads and is reached under one mutex.
class AppServicesThreads : public ::testing::Test {
protected:
    void SetUp() override {
        rf::Log::SetConsoleLevel(rf::LogType::Exception);
        token = rf::Log::AddListener([this](const rf::LogMessage& m) {
            // The listener runs on whichever thread logs, and some tests log from a worker.
            std::lock_guard guard(linesLock);
            lines.push_back({std::string(m.message), m.type});
        });
        h.engine.AddModule(&services);
        Configure();
    }
    void TearDown() override {
        // Workers are drained first, so none can log into the fixture or queue a continuation
        // after the steps below have cleared things away.
        rf::AppServices::WaitForWorkers();
        h.engine.Shutdown();
        h.engine.RemoveModule(&services);
        rf::ServiceContinuations::Clear();
        rf::RemoteConfig::Reset();
        // An empty folder and default settings keep the next test from inheriting this one's
        // values or a path that the TempDir destructor is about to delete.
        rf::AppServices::Configure({}, rf::ServiceSettings{});
        GameFirebase::ResetForNewRun();
        // Has to come before the members are destroyed, because the listener writes to lines and
        // locks linesLock.
        rf::Log::RemoveListener(token);
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }
    // Tests edit the settings member first and then call this again to put the edits into effect.
    void Configure() { rf::AppServices::Configure(dir.Path(), settings); }

    GameFirebase& MakeBootstrap() {
        return h.scene().CreateObject("GameFirebase").AddComponent<GameFirebase>();
    }
    // Start begins the check; once the worker is done, the next frame continues it.
    void StartAndSettle() {
        h.Step();
        rf::AppServices::WaitForWorkers();
        h.Step();
    }

    std::vector<Json> Read(const char* name) const {
        std::vector<Json> out;
        // Events are written by a separate thread; without the flush the file could lack its last
        // lines.
        rf::Analytics::Flush();
        // A missing file counts as no records, so a test can expect emptiness when nothing was
        // ever written.
        if (!std::filesystem::exists(dir / name)) return out;
        std::istringstream in(rf::test::ReadFile(dir / name));
        // Json::parse throws on malformed text, so a torn line fails the test instead of being
        // skipped.
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        for (const Json& line : Read("analytics.jsonl")) names.push_back(line["event"]);
        return names;
    }
    // Matches the whole text and the type, unlike Logged, which accepts any line that begins with
    // the prefix. Both take linesLock, so neither may be called while the caller holds it.
    int Count(std::string_view text, rf::LogType type) {
        std::lock_guard guard(linesLock);
        int n = 0;
        for (const auto& line : lines) n += line.first == text && line.second == type;
        return n;
    }
    bool Logged(std::string_view prefix, rf::LogType type) {
        std::lock_guard guard(linesLock);
        for (const auto& line : lines)
            if (line.second == type && line.first.rfind(prefix, 0) == 0) return true;
        return false;
    }

    rf::test::TempDir dir;
    rf::ServiceSettings settings;
    rf::ServicesModule services;
    // Members are destroyed in reverse order, so the engine goes before the services module that
    // was added to it.
    rftest::EngineHarness h;
    std::mutex linesLock;
    std::vector<std::pair<std::string, rf::LogType>> lines;
    int token = 0;
};

TEST_F(AppServicesThreads, TheCheckCompletesOnAWorkerAndContinuesOnTheFrameThread) {
    for (rf::DependencyStatus status :
         {rf::DependencyStatus::Available, rf::DependencyStatus::UnavailablePermission}) {
        settings.dependencyStatus = status;
        Configure();
        std::optional<rf::DependencyStatus> seen;
        std::thread::id ranOn;
        // The continuation refers to locals of this loop pass, so the step below has to run it
        // before they go out of scope.
        rf::AppServices::CheckAndFixDependenciesAsync().ContinueWithOnMainThread(
            [&](const rf::DependencyStatus& s) {
                seen = s;
                ranOn = std::this_thread::get_id();
            });
        rf::AppServices::WaitForWorkers();
        EXPECT_FALSE(seen) << "finished on the worker, but continued only by a frame";
        h.Step();
        // An optional without a value never equals a status, so this also fails if the
        // continuation did not run. The unavailable status must arrive the same way: a failed
        // check is a result, not a lost callback.
        EXPECT_EQ(seen, status);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
    // A continuation attached after completion still waits for the frame thread.
    auto task = rf::AppServices::CheckAndFixDependenciesAsync();
    rf::AppServices::WaitForWorkers();
    // Makes sure the task is finished before the continuation is attached; otherwise the test
    // would only repeat the case above.
    ASSERT_TRUE(task.IsCompleted());
    bool ran = false;
    task.ContinueWithOnMainThread([&](const rf::DependencyStatus&) { ran = true; });
    EXPECT_FALSE(ran);
    h.Step();
    EXPECT_TRUE(ran);
}

TEST_F(AppServicesThreads, StoppingWakesWorkersWaitingOutTheirDelayAndDropsTheirWork) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) rf::AppServices::RunOnWorker(600.0, [&] { ++ran; });
    // The program would wait ten minutes here if a stop waited out the delays.
    rf::AppServices::StopWorkers();
    EXPECT_EQ(ran.load(), 0) << "work due after the stop is dropped";
    // A zero delay shows that a stop is not final: new work brings the workers back.
    rf::AppServices::RunOnWorker(0.0, [&] { ++ran; });
    rf::AppServices::WaitForWorkers();
    EXPECT_EQ(ran.load(), 1) << "workers started after a stop run as before";
}

TEST_F(AppServicesThreads, EventsAreSentOnlyOnceReadyAndErrorLinesBecomeCrashReports) {
    settings.dependencyCheckSeconds = 0.2; // still checking after the first frame
    Configure();
    MakeBootstrap();
    h.Step();
    GameFirebase::SendEvent("early", {});
    rf::Log::Error("early error");
    // The check is now finished, but its continuation still waits for a frame, so the next event
    // comes before readiness and is dropped as well.
    rf::AppServices::WaitForWorkers();
    GameFirebase::SendEvent("still_early", {});
    h.Step();
    ASSERT_TRUE(GameFirebase::IsInitialized());
    EXPECT_EQ(Count("App services initialized", rf::LogType::Info), 1);
    EXPECT_TRUE(rf::CrashReporter::ReportUncaughtExceptionsAsFatal());

    // Names and values alternate in the list, so three entries leave "b" without a value. The
    // whole event is dropped, which is why "odd" is missing from the expected names.
    GameFirebase::SendEvent("odd", {"a", "1", "b"});
    GameFirebase::SendEvent("empty", {});
    // The results below fit the removal of one ".0" at the very end: "12.0" becomes "12", "1.0.0"
    // becomes "1.0", and "10.05" stays because its ".0" is not at the end.
    GameFirebase::SendEvent("values", {"whole", "12.0", "fraction", "10.05", "plain", "7", "twice", "1.0.0"});
    EXPECT_EQ(Events(), (std::vector<std::string>{"empty", "values"}))
        << "earlier events are lost, not queued";
    EXPECT_EQ(Read("analytics.jsonl").at(1)["params"],
              Json::parse(R"([["whole","12"],["fraction","10.05"],["plain","7"],["twice","1.0"]])"));

    rf::Log::Warning("only a warning");
    rf::Log::Info("only information");
    rf::Log::Error("ring missing");
    rf::Log::Exception("thrown", "  at Tower::Build\n");
    std::thread worker([] { rf::Log::Error("from a worker"); });
    // Joining before the read makes the worker's report the last of the three.
    worker.join();
    const std::vector<Json> reports = Read("crash-reports.jsonl");
    // The two errors and the exception are reported. The warning, the information line and the
    // "early error" logged before readiness are not.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0]["message"], "ring missing\n");
    // Stack capture can come back empty, so the stack is required only where capturing works in
    // this run.
    if (!rf::Log::CaptureStackTrace().empty()) {
        EXPECT_FALSE(reports[0]["stack"].get<std::string>().empty()) << "the reporting thread's stack";
    }
    // The message is the text, a line break and then the trace given with the exception. The plain
    // errors have no such trace and end right after the line break.
    EXPECT_EQ(reports[1]["message"], "thrown\n  at Tower::Build\n");
    EXPECT_EQ(reports[2]["message"], "from a worker\n");
}

TEST_F(AppServicesThreads, UnavailableServicesStayOffForTheRun) {
    settings.dependencyStatus = rf::DependencyStatus::UnavailableUpdateRequired;
    Configure();
    MakeBootstrap();
    StartAndSettle();
    // Extra frames show that readiness does not arrive late.
    h.Step(10);
    EXPECT_FALSE(GameFirebase::IsInitialized());
    EXPECT_TRUE(Logged("Could not resolve all app services dependencies: UnavailableUpdateRequired",
                       rf::LogType::Error));
    // The parameters form a complete pair, so the event is missing because the services are off
    // and not because it was malformed.
    GameFirebase::SendEvent("complete_level", {"id_level", "1"});
    rf::Log::Error("not forwarded");
    EXPECT_TRUE(Read("analytics.jsonl").empty());
    EXPECT_TRUE(Read("crash-reports.jsonl").empty());
}

TEST_F(AppServicesThreads, ALaterCopyRemovesItselfAndStartsNothing) {
    GameFirebase& first = MakeBootstrap();
    StartAndSettle();
    ASSERT_EQ(GameFirebase::Get(), &first);
    rf::GameObject& second = h.scene().CreateObject("GameFirebase (later scene)");
    second.AddComponent<GameFirebase>();
    // The reference turns false once the object is destroyed, whereas a plain C++ reference would
    // dangle after the next frames.
    const rf::Ref<rf::GameObject> secondRef = &second;
    StartAndSettle();
    EXPECT_FALSE(secondRef) << "the copy destroyed its own object";
    EXPECT_EQ(GameFirebase::Get(), &first);
    EXPECT_EQ(Count("App services initialized", rf::LogType::Info), 1);
    rf::Log::Error("one report, not two");
    // A second report would mean that the copy had also started forwarding error lines.
    EXPECT_EQ(Read("crash-reports.jsonl").size(), 1u);
}

TEST_F(AppServicesThreads, RemoteConfigurationLogsEachFetchOutcome) {
    struct Case {
        rf::SimulatedFetch fetch;
        const char* first;
        const char* second; // a prefix; empty for none
    };
    const Case cases[] = {
        {rf::SimulatedFetch::Success, "Fetch completed successfully!", ""},
        {rf::SimulatedFetch::Pending, "Fetch completed successfully!", "Latest Fetch call still pending."},
        {rf::SimulatedFetch::Throttled, "Fetch encountered an error.", "Fetch throttled until "},
        {rf::SimulatedFetch::Error, "Fetch encountered an error.", "Fetch failed for unknown reason"},
        {rf::SimulatedFetch::Canceled, "Fetch canceled.", ""},
    };
    GameFirebase& bootstrap = MakeBootstrap();
    StartAndSettle();
    for (const Case& c : cases) {
        SCOPED_TRACE(rf::SimulatedFetchName(c.fetch));
        settings.remoteConfig.fetchResult = c.fetch;
        settings.remoteConfig.values = {{"ring_speed", "120"}};
        // The simulated outcome must be in place before LoadRemoteConfig starts the fetch.
        Configure();
        {
            // The inner block releases the lock before LoadRemoteConfig logs; the listener takes
            // the same non-recursive mutex, so holding it on would deadlock.
            std::lock_guard guard(linesLock);
            lines.clear();
        }
        bootstrap.LoadRemoteConfig();
        EXPECT_EQ(Count("Load remote config", rf::LogType::Info), 1);
        rf::AppServices::WaitForWorkers();
        h.Step(); // the fetch's completion; activation completes on the frame after
        h.Step();
        EXPECT_EQ(Count(c.first, rf::LogType::Info), 1);
        // Taken only after the Count calls, which lock the same mutex themselves.
        std::lock_guard guard(linesLock);
        // The "Load remote config" line and the first outcome line make two; a throttled fetch,
        // for example, adds its reason and makes three. The count must hold before lines[2] is
        // read.
        const size_t expected = 2 + (*c.second ? 1 : 0);
        ASSERT_EQ(lines.size(), expected);
        if (*c.second) {
            EXPECT_EQ(lines[2].first.rfind(c.second, 0), 0u) << lines[2].first;
        }
    }
    // Success is the first case, so the value must also still be there after the failed and
    // canceled fetches.
    EXPECT_EQ(rf::RemoteConfig::GetValue("ring_speed"), "120") << "the successful fetch was activated";
}

// Events are written by the services' writer thread: from several threads at once, every line
// arrives whole, none is lost, and each thread's events keep their order.
TEST_F(AppServicesThreads, EventsFromManyThreadsArriveWholeAndInOrder) {
    constexpr int kThreads = 4;
    constexpr int kEvents = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEvents; ++i) {
                // The text mixes quotes that need escaping, a valid two-byte character and the
                // byte 0xff, which cannot occur in UTF-8.
                const rf::AnalyticsParameter params[] = {{"thread", std::to_string(t)},
                                                         {"index", std::to_string(i)},
                                                         {"text", "say \"hi\" \xc3\xa9 \xff"}};
                rf::Analytics::LogEvent("burst", params);
            }
        });
    for (std::thread& thread : threads) thread.join();
    const std::vector<Json> events = Read("analytics.jsonl");
    // 4 threads with 200 events each must leave 800 lines.
    ASSERT_EQ(events.size(), size_t(kThreads * kEvents));
    // Holds the index expected next from each thread. Lines of different threads may interleave
    // freely; only the order within one thread is checked.
    std::vector<int> next(kThreads, 0);
    for (const Json& event : events) {
        // Parameters are stored as [name, value] pairs in the order given, so [0][1] is the thread
        // number and [1][1] the index.
        const int t = std::stoi(event["params"][0][1].get<std::string>());
        EXPECT_EQ(std::stoi(event["params"][1][1].get<std::string>()), next[t]++);
        // The valid character keeps its bytes c3 a9, while 0xff becomes ef bf bd, the replacement
        // character U+FFFD.
        EXPECT_EQ(event["params"][2][1], "say \"hi\" \xc3\xa9 \xef\xbf\xbd") << "invalid UTF-8 replaced";
    }
}

} // namespace
