#pragma once
// When the simulated phone services deliver their completions and events, and on which
// thread. A delivery is due at a time on the service clock, which is the engine's real-time
// clock as last seen by Pump: a manual clock and one seed therefore give the same deliveries
// on the same frames in every run.
//
// Pump runs once per frame on the frame thread. It takes every delivery that is due, in the
// order (due time, order of scheduling), and either runs it there (work that must touch scene
// objects: showing a form, drawing an advert) or hands it to the services' worker thread and
// waits until the worker has raised it. The SDK callbacks the game sees therefore come from
// another thread, as on a phone, but always at the same point of the same frame. Work
// scheduled while a pump runs waits for the next pump, so a chain of zero-latency steps takes
// one frame per step and a pump always ends.
//
// Nothing ever sleeps: destroying the scheduler drops whatever is still pending and joins a
// worker that is idle by construction, so shutting down never waits on a simulated latency.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rf {

class ServiceScheduler {
public:
    enum class Thread { Worker, Frame };
    using Ticket = uint64_t; // 0 is never a ticket

    // Without a worker thread (the browser build has none) worker deliveries run on the
    // frame thread, in the same order.
    explicit ServiceScheduler(bool workerThread = kHasThreads);
    ~ServiceScheduler();
    ServiceScheduler(const ServiceScheduler&) = delete;
    ServiceScheduler& operator=(const ServiceScheduler&) = delete;

    // Any thread. Due `seconds` after the service clock's current time. `owner` tags the
    // delivery so that a service going away can drop everything it scheduled.
    Ticket After(double seconds, Thread thread, std::function<void()> work, const void* owner = nullptr);
    // Any thread. False when the delivery already ran, was cancelled or never existed.
    bool Cancel(Ticket ticket);
    // Any thread. Drops every delivery scheduled with this owner that has not run yet.
    void CancelOwner(const void* owner);
    // Frame thread. Advances the service clock to `now` and delivers what is due.
    void Pump(double now);
    // Drops every pending delivery without running it.
    void DropAll();

    double Now() const;
    size_t Pending() const;
    // True on the worker thread while it raises a delivery (tests, assertions).
    bool OnWorkerThread() const;

#ifdef __EMSCRIPTEN__
    static constexpr bool kHasThreads = false;
#else
    static constexpr bool kHasThreads = true;
#endif

private:
    struct Item {
        double due;
        Ticket ticket;
        Thread thread;
        std::function<void()> work;
        const void* owner;
    };

    void RunOnWorker(std::function<void()>& work);
    void WorkerLoop();
    static void RunGuarded(std::function<void()>& work);

    mutable std::mutex mutex_;
    std::vector<Item> pending_;
    std::vector<Item> batch_;     // taken by the pump running now; storage kept between pumps
    std::vector<Ticket> dropped_; // tickets of batch_ cancelled while the pump runs
    double now_ = 0.0;
    Ticket nextTicket_ = 1;

    // Hand-over to the worker: one job at a time, the frame thread waits for it.
    std::mutex handMutex_;
    std::condition_variable handWake_;
    std::condition_variable handDone_;
    std::function<void()>* job_ = nullptr;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace rf
