#pragma once
// Resumable routines on C++20 coroutines. A routine is written as a function returning
// Routine that co_awaits the waits below; the engine resumes it when its wait is over.
// The routine's state is shared by every copy of the Routine object, so a routine driven
// from two places (started twice, or started and awaited) still runs each step once.
#include "platform/core/Coroutine.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace rf {

// Routine frames and states come from recycled blocks, so starting routines in steady play
// (a ring that breaks, a splash that returns) does not touch the heap once warm.
namespace routine_memory {
void* Allocate(std::size_t size);
void Release(void* block, std::size_t size) noexcept;
// Lays in the pool's stock now (an engine does so when it is made) rather than in the frame
// that starts the process's first routine.
void Prepare();

template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};
} // namespace routine_memory

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until, Nested };

// When a resumption happens within a frame: most waits end in the routine pass after the
// frame tick; end-of-frame waits end in the pass after rendering.
enum class RoutinePhase : uint8_t { Update, EndOfFrame };

struct RoutineState;

struct Wait {
    WaitKind kind = WaitKind::None;
    uint64_t frame = 0; // frame the wait began in
    double until = 0.0; // game or real seconds
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> nested;
};

struct RoutineState {
    coro::coroutine_handle<> handle;
    Wait wait;
    bool started = false;
    bool running = false;
    bool done = false;
    bool stopped = false;

    RoutineState() = default;
    RoutineState(const RoutineState&) = delete;
    RoutineState& operator=(const RoutineState&) = delete;
    ~RoutineState() { DestroyFrame(); }
    void DestroyFrame() {
        if (handle) {
            handle.destroy();
            handle = nullptr;
        }
    }
};

// Waits, used as `co_await rf::WaitForSeconds(0.5f);`
struct NextFrame {};
struct EndOfFrame {};
struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;

        static void* operator new(std::size_t size) { return routine_memory::Allocate(size); }
        static void operator delete(void* block, std::size_t size) noexcept {
            routine_memory::Release(block, size);
        }

        Routine get_return_object();
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // The failure leaves through whoever resumed the routine (a starting component, the
        // scheduler): the routine then counts as finished.
        void unhandled_exception() { throw; }

        struct Awaiter {
            RoutineState* state;
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(coro::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(NextFrame);
        Awaiter await_transform(EndOfFrame);
        Awaiter await_transform(WaitForSeconds wait);
        Awaiter await_transform(WaitForSecondsRealtime wait);
        Awaiter await_transform(WaitUntil wait);
        Awaiter await_transform(Routine nested);
    };

    Routine() = default;
    explicit Routine(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    bool Done() const { return !state_ || state_->done; }
    const std::shared_ptr<RoutineState>& State() const { return state_; }

    // Resumes the routine if its wait is over in this phase; returns true once it has finished.
    // A failure inside the routine is rethrown to the caller after the routine is marked done.
    static bool Step(RoutineState& state, RoutinePhase phase);
    // Finishes the routine where it stands; safe from inside the routine itself.
    static void Stop(RoutineState& state);

private:
    std::shared_ptr<RoutineState> state_;
};

// A one-step routine for code that has no waits of its own.
Routine MakeRoutine(std::function<void()> action);

} // namespace rf
