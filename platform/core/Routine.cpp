#include "platform/core/Routine.hpp"

#include "platform/core/Time.hpp"

#include <mutex>
#include <new>

namespace rf {

namespace routine_memory {
namespace {

// Power-of-two size classes from 64 bytes to 4 KiB; larger frames go to the heap as usual.
constexpr std::size_t kSmallest = 64;
constexpr int kClasses = 7;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock; // routines are made on the frame thread, but a failed hand-over may free one elsewhere
    FreeBlock* free[kClasses] = {};
};

// Blocks laid in for each size class when the pool is made, so that the first burst of
// routines in play (a smashed ring starts one per part) draws on storage that already exists.
// A long level-100 run keeps about two hundred 128-byte blocks in use at its busiest.
constexpr std::size_t kStock[kClasses] = {16, 256, 8, 4, 0, 0, 0};

Pool* MakePool() {
    auto* pool = new Pool;
    for (int index = 0; index < kClasses; ++index) {
        const std::size_t blockSize = kSmallest << index;
        if (kStock[index] == 0) continue;
        // One slab per class, never returned: the pool itself lives as long as the process.
        auto* slab = static_cast<unsigned char*>(::operator new(kStock[index] * blockSize));
        for (std::size_t block = kStock[index]; block-- > 0;) {
            auto* freed = reinterpret_cast<FreeBlock*>(slab + block * blockSize);
            freed->next = pool->free[index];
            pool->free[index] = freed;
        }
    }
    return pool;
}

Pool& ThePool() {
    static Pool* pool = MakePool(); // never destroyed: frames may be freed during static destruction
    return *pool;
}

int ClassOf(std::size_t size) {
    std::size_t capacity = kSmallest;
    for (int index = 0; index < kClasses; ++index, capacity *= 2)
        if (size <= capacity) return index;
    return -1;
}

} // namespace

void Prepare() {
    ThePool();
}

void* Allocate(std::size_t size) {
    const int index = ClassOf(size);
    if (index < 0) return ::operator new(size);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        if (FreeBlock* block = pool.free[index]) {
            pool.free[index] = block->next;
            return block;
        }
    }
    return ::operator new(kSmallest << index);
}

void Release(void* block, std::size_t size) noexcept {
    const int index = ClassOf(size);
    if (index < 0) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free[index];
    pool.free[index] = freed;
}

} // namespace routine_memory

Routine Routine::promise_type::get_return_object() {
    auto shared = std::allocate_shared<RoutineState>(routine_memory::PoolAllocator<RoutineState>());
    shared->handle = coro::coroutine_handle<promise_type>::from_promise(*this);
    state = shared.get();
    return Routine(std::move(shared));
}

namespace {

Wait MakeWait(WaitKind kind, double until = 0.0) {
    Wait wait;
    wait.kind = kind;
    wait.until = until;
    return wait;
}

Routine::promise_type::Awaiter Begin(RoutineState* state, Wait wait) {
    wait.frame = Time::frameCount();
    state->wait = std::move(wait);
    return {state, false};
}

bool WaitIsOver(Wait& wait, RoutinePhase phase) {
    const uint64_t frame = Time::frameCount();
    switch (wait.kind) {
    case WaitKind::None:
        return true;
    case WaitKind::EndOfFrame:
        return phase == RoutinePhase::EndOfFrame;
    case WaitKind::NextFrame:
        return phase == RoutinePhase::Update && frame > wait.frame;
    case WaitKind::GameSeconds:
        return phase == RoutinePhase::Update && frame > wait.frame && Time::timeAsDouble() >= wait.until;
    case WaitKind::RealSeconds:
        return phase == RoutinePhase::Update && frame > wait.frame &&
               Time::realtimeSinceStartup() >= wait.until;
    case WaitKind::Until:
        return phase == RoutinePhase::Update && frame > wait.frame && (!wait.condition || wait.condition());
    case WaitKind::Nested:
        if (!wait.nested) return true;
        Routine::Step(*wait.nested, phase);
        return wait.nested->done;
    }
    return true;
}

} // namespace

Routine::promise_type::Awaiter Routine::promise_type::await_transform(NextFrame) {
    return Begin(state, MakeWait(WaitKind::NextFrame));
}
Routine::promise_type::Awaiter Routine::promise_type::await_transform(EndOfFrame) {
    return Begin(state, MakeWait(WaitKind::EndOfFrame));
}
Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
    return Begin(state, MakeWait(WaitKind::GameSeconds, Time::timeAsDouble() + wait.seconds));
}
Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    return Begin(state, MakeWait(WaitKind::RealSeconds, Time::realtimeSinceStartup() + wait.seconds));
}
Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitUntil wait) {
    Wait until = MakeWait(WaitKind::Until);
    until.condition = std::move(wait.condition);
    return Begin(state, std::move(until));
}
Routine::promise_type::Awaiter Routine::promise_type::await_transform(Routine nested) {
    if (!nested.state_) return {state, true};
    // A nested routine that nobody has started yet takes its first step now, as part of
    // this step; if that finishes it, the caller carries on without waiting.
    Step(*nested.state_, RoutinePhase::Update);
    if (nested.state_->done) return {state, true};
    Wait wait = MakeWait(WaitKind::Nested);
    wait.nested = nested.state_;
    return Begin(state, std::move(wait));
}

bool Routine::Step(RoutineState& state, RoutinePhase phase) {
    if (state.done) return true;
    if (state.running) return false; // driven again from inside its own step
    if (state.started && !WaitIsOver(state.wait, phase)) return false;
    if (state.done) return true; // a nested wait may have stopped us
    state.started = true;
    state.wait = {};
    state.running = true;
    try {
        state.handle.resume();
    } catch (...) {
        state.running = false;
        state.done = true;
        state.DestroyFrame();
        throw;
    }
    state.running = false;
    if (state.stopped || state.handle.done()) {
        state.done = true;
        state.DestroyFrame();
    }
    return state.done;
}

void Routine::Stop(RoutineState& state) {
    if (state.done) return;
    state.stopped = true;
    state.wait = {};
    if (!state.running) {
        state.done = true;
        state.DestroyFrame();
    }
}

Routine MakeRoutine(std::function<void()> action) {
    if (action) action();
    co_return;
}

} // namespace rf
