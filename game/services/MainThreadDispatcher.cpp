#include "game/services/MainThreadDispatcher.hpp"

namespace game {

std::deque<std::function<void()>>& MainThreadDispatcher::_executionQueue() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

std::recursive_mutex& MainThreadDispatcher::QueueLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool MainThreadDispatcher::IsRegistered() {
    rf::Engine* engine = rf::Engine::TryGet();
    if (engine && engine->IsFrameThread()) return static_cast<bool>(instance);
    return registeredFlag.load(std::memory_order_acquire);
}

bool MainThreadDispatcher::IsExist() {
    if (IsRegistered()) return true;
    try {
        rf::GameObject& object = rf::CreateGameObject("MainThreadDispatcher");
        object.AddComponent<MainThreadDispatcher>(); // its creation step registers it
    } catch (const std::exception& error) {
        rf::Log::Exception(error);
    }
    return IsRegistered();
}

void MainThreadDispatcher::Enqueue(rf::Routine routine) {
    std::function<void()> item = [routine]() {
        MainThreadDispatcher* dispatcher = instance.Get();
        if (!dispatcher)
            throw std::runtime_error(
                "NullReferenceException: no MainThreadDispatcher is registered to run the item");
        dispatcher->StartCoroutine(routine);
    };
    if (!IsExist()) throw DispatcherNotFound();
    std::lock_guard<std::recursive_mutex> guard(QueueLock());
    _executionQueue().push_back(std::move(item));
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!IsExist()) throw DispatcherNotFound();
    Enqueue(ActionWrapper(std::move(action)));
}

rf::Routine MainThreadDispatcher::ActionWrapper(std::function<void()> action) {
    if (action) action();
    co_await rf::NextFrame{};
}

void MainThreadDispatcher::Awake() {
    // A second dispatcher is left alone, unregistered: its frame tick still drains the queue.
    if (!instance.KeepFirst(*this,
                            {.later = LaterCopy::StaysUnregistered, .survivesLoads = dontDestroyOnLoad}))
        return;
    registeredFlag.store(true, std::memory_order_release);
}

void MainThreadDispatcher::Update() {
    // The lock is held for the whole drain; an item that enqueues from this thread re-enters
    // it and runs in this same pass. A failing item leaves the rest for the next tick.
    std::lock_guard<std::recursive_mutex> guard(QueueLock());
    auto& queue = _executionQueue();
    while (!queue.empty()) {
        std::function<void()> item = std::move(queue.front());
        queue.pop_front();
        item();
    }
}

void MainThreadDispatcher::OnDestroy() {
    instance = nullptr;
    registeredFlag.store(false, std::memory_order_release);
}

} // namespace game
