#pragma once
// Hands work from other threads to the frame thread. Work waits in one class-wide queue;
// a dispatcher component empties it every frame tick, starting each item as a routine on
// the dispatcher registered at that moment.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace game {

struct MainThreadDispatcherDesc {
    // Whether the dispatcher's object is kept across scene loads once it is registered.
    bool dontDestroyOnLoad = true;
};

class MainThreadDispatcher : public rf::Behaviour<MainThreadDispatcher>, private MainThreadDispatcherDesc {
public:
    explicit MainThreadDispatcher(const MainThreadDispatcherDesc& desc = {})
        : MainThreadDispatcherDesc(desc) {}

    // Makes sure a dispatcher is registered (making one on the frame thread if needed),
    // then reports whether one is.
    static bool IsExist();
    // Both throw DispatcherNotFound and queue nothing when no dispatcher can be found or made.
    static void Enqueue(rf::Routine routine);
    static void Enqueue(std::function<void()> action);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static constexpr const char* kNotFoundMessage =
        "MainThreadDispatcher could not find the MainThreadDispatcher object. Please add the "
        "MainThreadDispatcher template object to your scene.";

private:
    static rf::Routine ActionWrapper(std::function<void()> action);
    static bool IsRegistered();

    // The queue and the re-entrant lock that guards it; created on first use, never replaced.
    static std::deque<std::function<void()>>& _executionQueue();
    static std::recursive_mutex& QueueLock();

    static inline SingleInstance<MainThreadDispatcher> instance;
    // Mirrors `instance` for callers off the frame thread, which must not touch scene objects.
    static inline std::atomic<bool> registeredFlag{false};
};

struct DispatcherNotFound : std::runtime_error {
    DispatcherNotFound() : std::runtime_error(MainThreadDispatcher::kNotFoundMessage) {}
};

} // namespace game
