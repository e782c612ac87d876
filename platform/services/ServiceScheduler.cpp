/*
 * Queues timed work and delivers it from Pump, on the calling thread or through a one-job
 * hand-over to a worker. After adds to pending_; Pump moves what is due into batch_, sorts it and
 * runs it item by item, with cancellations made meanwhile noted in dropped_. Two locks keep this
 * apart: mutex_ guards the clock and the queues, handMutex_ guards the hand-over. Neither is held
 * while work runs, so a delivery may itself schedule or cancel.
 */
#include "platform/services/ServiceScheduler.hpp"

#include "platform/core/Log.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace rf {
namespace {

// The scheduler whose worker delivery this thread is raising, if any.
thread_local const ServiceScheduler* raisingFor = nullptr;

// Restores the previous value rather than null, so a scope opened inside another scheduler's
// delivery leaves the outer mark intact.
struct RaisingScope {
    const ServiceScheduler* previous;
    explicit RaisingScope(const ServiceScheduler* scheduler) : previous(raisingFor) {
        raisingFor = scheduler;
    }
    ~RaisingScope() { raisingFor = previous; }
};

// Moves the items that match to `to`, keeping the order of both.
template <class Item, class Match>
void MoveOut(std::vector<Item>& from, std::vector<Item>& to, Match match) {
    // With A, B, C where only B matches, A stays put, B goes to `to`, and C moves into slot 1;
    // kept ends at 2 and the tail is erased. Comparing kept with i avoids moving an item onto
    // itself.
    size_t kept = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        if (match(from[i]))
            to.push_back(std::move(from[i]));
        else if (kept++ != i)
            from[kept - 1] = std::move(from[i]);
    }
    from.erase(from.begin() + std::ptrdiff_t(kept), from.end());
}

} // namespace

ServiceScheduler::ServiceScheduler(bool workerThread) {
    pending_.reserve(32);
    batch_.reserve(32);
    dropped_.reserve(8);
    if (workerThread && kHasThreads) worker_ = std::thread([this] { WorkerLoop(); });
}

// The stop flag is set under handMutex_, so the worker cannot miss it between testing its
// condition and going to sleep.
ServiceScheduler::~ServiceScheduler() {
    DropAll();
    if (worker_.joinable()) {
        {
            std::lock_guard guard(handMutex_);
            stop_ = true;
        }
        handWake_.notify_all();
        worker_.join(); // idle: only a pump hands it work, and no pump is running
    }
}

ServiceScheduler::Ticket ServiceScheduler::After(double seconds, Thread thread, std::function<void()> work,
                                                 const void* owner) {
    std::lock_guard guard(mutex_);
    const Ticket ticket = nextTicket_++;
    // A negative delay counts as zero. With the clock at 10, a delay of 0.5 is due at 10.5:
    // Pump(10.4) leaves it, Pump(10.5) delivers it.
    pending_.push_back({now_ + std::max(0.0, seconds), ticket, thread, std::move(work), owner});
    return ticket;
}

// A null owner matches every delivery that was scheduled without one. Items already in the running
// batch cannot be removed while Pump walks it by index, so only their tickets are noted for Pump
// to skip.
void ServiceScheduler::CancelOwner(const void* owner) {
    std::vector<Item> dropped; // destroyed after the lock is released
    std::lock_guard guard(mutex_);
    MoveOut(pending_, dropped, [owner](const Item& item) { return item.owner == owner; });
    for (const Item& item : batch_)
        if (item.work && item.owner == owner) dropped_.push_back(item.ticket);
}

bool ServiceScheduler::Cancel(Ticket ticket) {
    std::function<void()> dropped; // destroyed outside the lock: it may own things that cancel too
    std::lock_guard guard(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [ticket](const Item& i) { return i.ticket == ticket; });
    if (it != pending_.end()) {
        dropped = std::move(it->work);
        pending_.erase(it);
        return true;
    }
    for (const Item& item : batch_) {
        if (item.ticket != ticket || !item.work) continue;
        // A ticket noted before was already cancelled, so a second Cancel reports false.
        if (std::find(dropped_.begin(), dropped_.end(), ticket) != dropped_.end()) return false;
        dropped_.push_back(ticket);
        return true;
    }
    return false;
}

void ServiceScheduler::Pump(double now) {
    {
        std::lock_guard guard(mutex_);
        // The clock never runs backwards: an earlier `now` leaves it where it was.
        now_ = std::max(now_, now);
        batch_.clear();
        dropped_.clear();
        // Due items move to the batch; the rest close up in place (no allocation when idle).
        MoveOut(pending_, batch_, [this](const Item& item) { return item.due <= now_; });
        if (batch_.empty()) return;
        // Tickets rise with each After, so they settle ties: tickets 5, 6, 7 due at 2.0, 1.5, 2.0
        // run as 6, 5, 7.
        std::sort(batch_.begin(), batch_.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.ticket < b.ticket;
        });
    }
    // The lock is taken afresh for each item, so a delivery can still cancel a later one of the
    // same batch.
    for (size_t i = 0;; ++i) {
        std::function<void()> work;
        Thread thread;
        {
            std::lock_guard guard(mutex_);
            if (i >= batch_.size()) break;
            Item& item = batch_[i];
            const bool cancelled = std::find(dropped_.begin(), dropped_.end(), item.ticket) != dropped_.end();
            // Moved to a local so that the work, cancelled or not, is destroyed after the lock is
            // released; its captures may call back into the scheduler.
            work = std::move(item.work);
            item.work = nullptr; // marks it as taken for Cancel
            thread = item.thread;
            if (cancelled) continue;
        }
        if (thread == Thread::Worker)
            RunOnWorker(work);
        else
            RunGuarded(work);
    }
    std::lock_guard guard(mutex_);
    batch_.clear();
    dropped_.clear();
}

// A pump in progress keeps its batch, but the items it has not taken yet are marked as dropped.
// The swap gives away the storage of pending_, hence the new reserve.
void ServiceScheduler::DropAll() {
    std::vector<Item> dropped;
    std::lock_guard guard(mutex_);
    dropped.swap(pending_);
    for (const Item& item : batch_)
        if (item.work) dropped_.push_back(item.ticket);
    pending_.reserve(32);
    // `dropped` is destroyed after the lock is released (declared first).
}

double ServiceScheduler::Now() const {
    std::lock_guard guard(mutex_);
    return now_;
}

size_t ServiceScheduler::Pending() const {
    std::lock_guard guard(mutex_);
    return pending_.size();
}

bool ServiceScheduler::OnWorkerThread() const {
    return raisingFor == this;
}

void ServiceScheduler::RunOnWorker(std::function<void()>& work) {
    if (!worker_.joinable()) {
        // Marks this thread as the worker for the length of the call, so OnWorkerThread answers
        // the same with and without a real worker.
        const RaisingScope scope(this);
        RunGuarded(work);
        return;
    }
    std::unique_lock lock(handMutex_);
    // Only a pointer is handed over; the caller's function stays alive because this call waits
    // until the worker clears job_.
    job_ = &work;
    handWake_.notify_one();
    handDone_.wait(lock, [this] { return job_ == nullptr; });
}

void ServiceScheduler::WorkerLoop() {
    const RaisingScope scope(this);
    std::unique_lock lock(handMutex_);
    for (;;) {
        handWake_.wait(lock, [this] { return job_ != nullptr || stop_; });
        if (!job_) return; // stop_ with nothing handed over
        std::function<void()>* job = job_;
        lock.unlock();
        // Runs unlocked; job_ stays set until the work has finished and been destroyed, which is
        // what holds the frame thread back.
        RunGuarded(*job);
        lock.lock();
        job_ = nullptr;
        handDone_.notify_one();
    }
}

void ServiceScheduler::RunGuarded(std::function<void()>& work) {
    // A callback that throws must not take the worker (or the frame) down with it.
    try {
        work();
    } catch (const std::exception& error) {
        Log::Exception(error);
    } catch (...) {
        Log::Error("services: a completion raised something that is not an exception");
    }
    // Destroys the captures on the thread that ran the work, before the next delivery starts.
    work = nullptr;
}

} // namespace rf
