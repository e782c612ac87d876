#include "platform/services/AppServices.hpp"

#include "platform/services/detail/JsonLines.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace rf {
namespace {

struct ServicesState {
    std::mutex mutex;
    std::filesystem::path dataDir;
    ServiceSettings settings;
    std::shared_ptr<const AppInstance> app = std::make_shared<AppInstance>();
};

ServicesState& State() {
    static ServicesState state;
    return state;
}

struct ContinuationQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running; // kept between drains so an idle frame allocates nothing
};

ContinuationQueue& Continuations() {
    static ContinuationQueue queue;
    return queue;
}

// Workers are joined, never detached, so none outlives what it writes to. A worker waits out its
// simulated delay on a condition, so shutting down wakes it at once instead of waiting.
struct Workers {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::thread> threads;
    ~Workers() { Stop(); }
    void JoinAll() {
        std::vector<std::thread> running;
        {
            std::lock_guard guard(mutex);
            running.swap(threads);
        }
        for (std::thread& thread : running) thread.join();
    }
    void Stop() {
        {
            std::lock_guard guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        JoinAll();
        std::lock_guard guard(mutex);
        stopping = false;
    }
    // False when the pool stopped before the delay was over: the work is then dropped.
    bool Wait(double seconds) {
        // Bounded so that the deadline stays well inside the clock's range.
        const auto delay = std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e6));
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
        std::unique_lock lock(mutex);
        return !wake.wait_until(lock, deadline, [this] { return stopping; });
    }
};

Workers& WorkerPool() {
    // What a worker writes to is made before the pool, so that at exit it is destroyed after the
    // pool has joined the workers: a worker finishing as the program ends never writes to a
    // queue that is already gone.
    State();
    Continuations();
    static Workers workers;
    return workers;
}

} // namespace

void ServiceContinuations::Post(std::function<void()> work) {
    ContinuationQueue& queue = Continuations();
    std::lock_guard guard(queue.mutex);
    queue.pending.push_back(std::move(work));
}

size_t ServiceContinuations::Drain() {
    ContinuationQueue& queue = Continuations();
    {
        std::lock_guard guard(queue.mutex);
        if (queue.pending.empty()) return 0;
        queue.running.swap(queue.pending);
    }
    // Run outside the lock: a continuation may start another task or post more work.
    const size_t count = queue.running.size();
    for (auto& work : queue.running) work();
    queue.running.clear();
    return count;
}

void ServiceContinuations::Clear() {
    ContinuationQueue& queue = Continuations();
    std::lock_guard guard(queue.mutex);
    queue.pending.clear();
}

size_t ServiceContinuations::Pending() {
    ContinuationQueue& queue = Continuations();
    std::lock_guard guard(queue.mutex);
    return queue.pending.size();
}

void AppServices::Configure(const std::filesystem::path& dataDir, const ServiceSettings& settings) {
    // Lines queued for the old folder reach it before the folder changes.
    FlushJsonLines();
    if (!dataDir.empty()) StartJsonLineWriter();
    ServicesState& state = State();
    auto app = std::make_shared<AppInstance>();
    app->options = settings.options;
    std::lock_guard guard(state.mutex);
    state.dataDir = dataDir;
    state.settings = settings;
    state.app = std::move(app);
}

std::filesystem::path AppServices::DataDirectory() {
    ServicesState& state = State();
    std::lock_guard guard(state.mutex);
    return state.dataDir;
}

ServiceSettings AppServices::Settings() {
    ServicesState& state = State();
    std::lock_guard guard(state.mutex);
    return state.settings;
}

bool AppServices::CollectsAnalytics() {
    ServicesState& state = State();
    std::lock_guard guard(state.mutex);
    return !state.dataDir.empty() && state.settings.analyticsEnabled;
}

bool AppServices::DataFilePath(std::string_view name, std::string& out) {
    ServicesState& state = State();
    std::lock_guard guard(state.mutex);
    if (state.dataDir.empty()) return false;
    out.assign(state.dataDir.native());
    if (out.back() != '/') out += '/';
    out += name;
    return true;
}

std::shared_ptr<const AppInstance> AppServices::DefaultInstance() {
    ServicesState& state = State();
    std::lock_guard guard(state.mutex);
    return state.app;
}

ServiceTask<DependencyStatus> AppServices::CheckAndFixDependenciesAsync() {
    const ServiceSettings settings = Settings();
    ServiceTask<DependencyStatus> task;
    const DependencyStatus status = settings.dependencyStatus;
    RunOnWorker(settings.dependencyCheckSeconds, [task, status] { task.Complete(status); });
    return task;
}

void AppServices::RunOnWorker(double delaySeconds, std::function<void()> work) {
#ifdef __EMSCRIPTEN__
    (void)delaySeconds;
    work();
#else
    Workers& workers = WorkerPool();
    std::lock_guard guard(workers.mutex);
    workers.threads.emplace_back([&workers, delaySeconds, work = std::move(work)] {
        if (workers.Wait(delaySeconds)) work();
    });
#endif
}

void AppServices::WaitForWorkers() {
    WorkerPool().JoinAll();
}

void AppServices::StopWorkers() {
#ifndef __EMSCRIPTEN__
    WorkerPool().Stop();
#endif
    FlushJsonLines();
}

} // namespace rf
