#pragma once
// Results of the app services' asynchronous calls, and the queue that brings their
// continuations back to the frame thread. A task completes on whatever thread the service
// uses; a continuation attached with ContinueWithOnMainThread always runs on the frame thread,
// when the services module drains the queue once per frame.
#include "platform/core/Engine.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rf {

class ServiceContinuations {
public:
    // Any thread: queues work for the next drain.
    static void Post(std::function<void()> work);
    // Frame thread: runs everything queued before this call; work queued by that work waits
    // for the next drain. Returns how many items ran.
    static size_t Drain();
    // Drops queued work without running it (a host tearing down, tests between cases).
    static void Clear();
    static size_t Pending();
};

// Drains the continuations once per frame, after the frame tick's routines.
class ServicesModule final : public EngineModule {
public:
    void Advance(float /*dt*/, float /*unscaledDt*/) override { ServiceContinuations::Drain(); }
};

template <class T>
class ServiceTask {
public:
    using Continuation = std::function<void(const T&)>;

    ServiceTask() : state_(std::make_shared<State>()) {}

    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.has_value();
    }

    // The continuation sees the result on the frame thread, at the first drain after the
    // task completes (a task already complete waits for the next drain too). One per task.
    void ContinueWithOnMainThread(Continuation step) const {
        std::unique_lock lock(state_->mutex);
        if (state_->result) {
            T result = *state_->result;
            lock.unlock();
            ServiceContinuations::Post(
                [step = std::move(step), result = std::move(result)] { step(result); });
            return;
        }
        state_->continuation = std::move(step);
    }

    // Producer side, any thread, once.
    void Complete(T result) const {
        std::unique_lock lock(state_->mutex);
        if (state_->result) return;
        state_->result = result;
        Continuation step = std::move(state_->continuation);
        state_->continuation = nullptr;
        lock.unlock();
        if (step)
            ServiceContinuations::Post(
                [step = std::move(step), result = std::move(result)] { step(result); });
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::optional<T> result;
        Continuation continuation;
    };
    std::shared_ptr<State> state_;
};

} // namespace rf
