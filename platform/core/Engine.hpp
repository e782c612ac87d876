#pragma once
// The engine: owns the scenes, the clock, time and input, and runs one frame at a time in
// a fixed order (see Frame). Components reach it through the static facades (Time, Input,
// Scenes()) and the free functions below; tests make an Engine of their own per case.
#include "platform/core/GameObject.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Time.hpp"

#include <memory>
#include <thread>
#include <vector>

namespace rf {

// Hooks for the modules above core (physics, tweens, particles, rendering).
class EngineModule {
public:
    // A module that goes first takes itself off the running engine, so hosts may end the two
    // in either order.
    virtual ~EngineModule();
    virtual void FixedStep(Scene& /*scene*/, float /*dt*/) {}   // after the fixed-step callbacks
    virtual void Advance(float /*dt*/, float /*unscaledDt*/) {} // after the frame tick's routines
    virtual void Render() {}                                    // after the late tick
    virtual void Overlay() {}                                   // immediate-mode labels
    virtual void EndFrame() {}                                  // after destroys and scene switches
    virtual void SceneUnloading(Scene& /*scene*/) {}
};

class Engine {
public:
    // With no clock the engine runs on real time.
    explicit Engine(Clock* clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* TryGet() { return current_; }

    // One frame: input; pending starts; fixed steps (fixed callbacks, module steps with
    // contacts); frame tick; routines and module advance; late tick; render; overlay;
    // end-of-frame routines; deferred destroys; scene switch. Application events queued
    // since the last frame are delivered first.
    void Frame();

    TimeState& time() { return time_; }
    InputState& input() { return input_; }
    SceneManager& scenes() { return scenes_; }
    Clock& clock() { return *clock_; }
    uint64_t frameCount() const { return time_.frameCount; }

    // Application events.
    void QueuePause(bool paused);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void DeliverQuit(); // OnApplicationQuit to every live component, then preferences are saved
    // Destroys every live object with its destroy callbacks; the engine's destructor does it
    // too, but a host calls it first when modules the components use go before the engine.
    void Shutdown();

    void AddModule(EngineModule* module);
    void RemoveModule(EngineModule* module);

    bool IsFrameThread() const { return std::this_thread::get_id() == frameThread_; }
    void RequireFrameThread(const char* what) const;

    // Objects.
    GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays);
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DontDestroyOnLoad(GameObject& object);

    template <class T>
    T* FindObjectOfType() const {
        for (Scene* scene : scenes_.LiveScenes())
            for (const auto& object : scene->objects())
                if (object->IsAlive() && object->activeInHierarchy())
                    if (T* found = object->GetComponent<T>()) return found;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (Scene* scene : scenes_.LiveScenes())
            for (const auto& object : scene->objects())
                if (object->IsAlive() && object->activeInHierarchy()) object->GetComponents(out);
    }

    // Lifecycle plumbing used by GameObject and Component.
    void ComponentAttached(Component& component);
    void HierarchyActivated(GameObject& root);
    void HierarchyDeactivated(GameObject& root);
    void ComponentEnabledChanged(Component& component);
    void RunCreation(GameObject& root);
    Routine StartRoutine(Component& owner, Routine routine);
    void StopRoutine(const Routine& routine);
    void StopRoutines(const Component& owner);

private:
    struct TickEntry {
        ObjectId id;
        Component* component;
    };
    struct RoutineRun {
        std::shared_ptr<RoutineState> state;
        ObjectId owner;
    };

    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    struct DeferredCreation;
    GameObject& InstantiatePlaced(const GameObject& original, Transform* parent, bool worldPositionStays,
                                  const Pose* pose);
    void Create(Component& component);
    void Disable(Component& component);
    void RunPendingStarts();
    void Tick(std::vector<TickEntry>& list, void (Component::*callback)());
    void RunFixedSteps();
    void RunRoutines(RoutinePhase phase);
    void FlushDestroys();
    void DestroyNow(GameObject& object);
    void DeliverPause(bool paused);
    void ForEachLiveComponent(void (*visit)(Component&, bool), bool argument);
    void UnloadGameScenes();
    void ProcessSceneLoads();
    void FinishLoad(std::unique_ptr<Scene> scene);
    void Invoke(Component& component, void (Component::*callback)());
    void CompactTickLists();

    static Engine* current_;

    std::unique_ptr<Clock> ownedClock_;
    Clock* clock_;
    std::thread::id frameThread_;
    TimeState time_;
    double lastClock_ = 0.0;
    InputState input_;
    SceneManager scenes_;
    std::vector<EngineModule*> modules_;

    std::vector<TickEntry> update_, fixedUpdate_, lateUpdate_;
    std::vector<TickEntry> pendingStart_;
    std::vector<RoutineRun> routines_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<GameObject*> flushObjects_;
    std::vector<Component*> flushComponents_;
    size_t deadTickEntries_ = 0;
    std::vector<int> pendingPause_; // 1 paused, 0 resumed
    bool quitRequested_ = false;
};

// Free functions in the spirit of the usual engines' static object API.
inline SceneManager& Scenes() {
    return Engine::Get().scenes();
}
GameObject& CreateGameObject(std::string name);
GameObject& Instantiate(const GameObject& original);
GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays = false);
GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);
template <class T>
T& Instantiate(const T& original, Transform* parent = nullptr, bool worldPositionStays = false) {
    GameObject& copy = Engine::Get().Instantiate(original.gameObject(), parent, worldPositionStays);
    return *copy.GetComponent<T>();
}
template <class T>
T& Instantiate(const T& original, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    GameObject& copy = Engine::Get().Instantiate(original.gameObject(), position, rotation, parent);
    return *copy.GetComponent<T>();
}
inline void Destroy(GameObject& object) {
    Engine::Get().Destroy(object);
}
inline void Destroy(Component& component) {
    Engine::Get().Destroy(component);
}
inline void DontDestroyOnLoad(GameObject& object) {
    Engine::Get().DontDestroyOnLoad(object);
}
template <class T>
T* FindObjectOfType() {
    return Engine::Get().FindObjectOfType<T>();
}

class Application {
public:
    static void Quit();
    static bool isFocused();
};

} // namespace rf
