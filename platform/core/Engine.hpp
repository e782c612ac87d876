#pragma once
// The engine: owns the scenes, the clock, time and input, the object table behind every Ref,
// the live lists of each component kind, the installed modules, the random source and the
// preference store the game reads, and runs one frame at a time in a fixed order (see Frame).
// Components reach it through the static facades (Time, Input, Scenes(), Random, Prefs, ...)
// and the free functions below; several engines may live in one process (see TryGet).
#include "platform/core/GameObject.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Registry.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Time.hpp"
#include "platform/core/TypeSlot.hpp"

#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace rf {

class Engine;

// Hooks for the modules above core (physics, tweens, particles, rendering). A module is
// installed in at most one engine at a time (Engine::AddModule).
class EngineModule {
public:
    EngineModule() = default;
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;
    // A module that goes first takes itself out of its engine, so hosts may end the two in
    // either order.
    virtual ~EngineModule();
    virtual void FixedStep(Scene& /*scene*/, float /*dt*/) {}   // after the fixed-step callbacks
    virtual void Advance(float /*dt*/, float /*unscaledDt*/) {} // after the frame tick's routines
    virtual void Render() {}                                    // after the late tick
    virtual void Overlay() {}                                   // immediate-mode labels
    virtual void EndFrame() {}                                  // after destroys and scene switches
    // A game scene about to be replaced by a loaded one, its objects still all there (what a
    // module keeps for the next scene it takes out now).
    virtual void BeforeSceneUnload(Scene& /*scene*/) {}
    virtual void SceneUnloading(Scene& /*scene*/) {}
    virtual void SceneLoaded(Scene& /*scene*/) {} // once its objects have had their creation callbacks
    // A module that answers yes is told of every component attached to an object from then on.
    virtual bool WatchesAttachments() const { return false; }
    virtual void ComponentAttached(Component& /*component*/) {}

    // The engine this module is installed in, or null.
    Engine* engine() const { return engine_; }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    size_t slot_ = 0; // in the engine's table by type
};

enum class ApplicationEvent { Pause, Resume, Quit };

// Told of the application events after every component has had its callback, so what the
// components stored on pause or quit is there to be saved (the session saves preferences).
class ApplicationListener {
public:
    virtual ~ApplicationListener() = default;
    virtual void OnApplicationEvent(ApplicationEvent event) = 0;
};

class Engine {
public:
    // With no clock the engine runs on real time.
    explicit Engine(Clock* clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the static facades, the free functions and Ref handles reach on this thread:
    // the one that most recently became current here. An engine becomes current when it is
    // made, when one of its frames starts, when it delivers quit or shuts down, and by
    // MakeCurrent; when it is destroyed the thread has none until another becomes current.
    // Other threads have none, so a handle never resolves off the frame thread.
    static Engine* TryGet() { return current_; }
    static Engine& Get(); // throws when this thread has none
    void MakeCurrent() { SetCurrent(this); }

    // One frame: input; pending starts; fixed steps (fixed callbacks, module steps with
    // contacts); frame tick; routines and module advance; late tick; render; overlay
    // (OnGUI, then the modules' overlay hook); end-of-frame routines; deferred destroys; scene
    // loading; the frame cap (Time::targetFrameRate, with vertical sync off). Application
    // events queued since the last frame are delivered first.
    void Frame();

    // Loads the scene a program starts on at once, outside any frame, so that the first frame
    // already runs (and draws) it: its objects are created now and start in the first frame.
    // Every step of the scene runs now, as for a direct load.
    void LoadStartScene(int buildIndex);

    TimeState& time() { return time_; }
    InputState& input() { return input_; }
    SceneManager& scenes() { return scenes_; }
    Clock& clock() { return *clock_; }
    uint64_t frameCount() const { return time_.frameCount; }

    // Application events.
    void QueuePause(bool paused);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void DeliverQuit(); // OnApplicationQuit to every live component, then to the listeners
    // Listeners stay until removed or until the engine goes; adding one twice adds it once.
    void AddApplicationListener(ApplicationListener* listener);
    void RemoveApplicationListener(ApplicationListener* listener);
    // Destroys every live object with its destroy callbacks; the engine's destructor does it
    // too, but a host calls it first when modules the components use go before the engine.
    void Shutdown();

    // Modules by type: AddModule installs a module under its own type T, and the engine then
    // calls its hooks every frame, modules in the order they were added. Adding the same module
    // again changes nothing; adding another module of a type already installed, or a module
    // installed in another engine, throws std::logic_error. RemoveModule takes a module out
    // (nothing happens if it is not installed here); from then on Module<T>() is null again and
    // another T may be added. Modules still installed when the engine goes are taken out after
    // the last objects are destroyed.
    template <class T>
    void AddModule(T* module) {
        static_assert(std::is_base_of_v<EngineModule, T> && !std::is_same_v<T, EngineModule>,
                      "AddModule needs the module's own type");
        Install(*module, TypeSlots<EngineModule>::Of<T>(), typeid(T));
    }
    void RemoveModule(EngineModule* module);
    // The installed module of exactly this type, or null.
    template <class T>
    T* Module() const {
        const size_t slot = TypeSlots<EngineModule>::Of<T>();
        return slot < moduleTable_.size() ? static_cast<T*>(moduleTable_[slot]) : nullptr;
    }

    // State that the modules above core keep per engine (settings the static facades read,
    // such as the screen metrics), made on first use and dropped with the engine.
    template <class T>
    T& Extension() {
        const size_t slot = TypeSlots<Engine>::Of<T>();
        if (extensions_.size() <= slot) extensions_.resize(slot + 1);
        if (!extensions_[slot]) extensions_[slot] = std::make_shared<T>();
        return *static_cast<T*>(extensions_[slot].get());
    }
    // The live list of one component kind in this engine.
    template <class T>
    Registry<T>& Live() {
        return Extension<Registry<T>>();
    }

    ObjectTable& objects() { return objects_; }
    const ObjectTable& objects() const { return objects_; }
    // Moves on whenever an object is switched on or off or changes parent: an object's answer
    // to whether it is active in its hierarchy holds until then.
    uint64_t activityEpoch() const { return activityEpoch_; }
    void ActivityChanged() { ++activityEpoch_; }
    // Every draw of the game (the Random facade) comes from here; seeded by the session.
    RandomSource& random() { return random_; }
    // What is only shown (particles) draws from a stream of its own, seeded with the game's,
    // so an effect never changes which tower or bounce the game draws next.
    RandomSource& effectsRandom() { return effectsRandom_; }
    void SeedRandom(uint64_t seed) {
        random_.Seed(seed);
        effectsRandom_.Seed(~seed);
    }
    // The store the Prefs facade reads and writes: the one bound with UsePrefs (the session's),
    // else an in-memory store of the engine's own. The engine never saves it; whoever owns the
    // store does (on the application events).
    PrefsStore& prefs() { return prefs_ ? *prefs_ : memoryPrefs_; }
    void UsePrefs(PrefsStore* store) { prefs_ = store; }

    bool IsFrameThread() const { return std::this_thread::get_id() == frameThread_; }
    void RequireFrameThread(const char* what) const;

    // Objects.
    GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays);
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DontDestroyOnLoad(GameObject& object);
    // Moves a root object, with everything under it, into another scene of this engine: the
    // objects keep their ids, state and switches (a pool handing a kept object to a new scene).
    // Active in a live scene, what had not come alive yet does so there.
    void MoveToScene(GameObject& root, Scene& scene);

    template <class T>
    T* FindObjectOfType() const {
        for (Scene* scene : scenes_.LiveScenes())
            for (const auto& object : scene->objects())
                if (object && object->IsAlive() && object->activeInHierarchy())
                    if (T* found = object->GetComponent<T>()) return found;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (Scene* scene : scenes_.LiveScenes())
            for (const auto& object : scene->objects())
                if (object && object->IsAlive() && object->activeInHierarchy()) object->GetComponents(out);
    }

    // Lifecycle plumbing used by GameObject and Component.
    void ComponentAttached(Component& component);
    void TellAttached(Component& component) {
        for (EngineModule* module : attachWatchers_) module->ComponentAttached(component);
    }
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
    // ownerActiveAtEpoch: an activity epoch at which the caller saw the owner active (0: none).
    void Create(Component& component, uint64_t ownerActiveAtEpoch = 0);
    void Awaken(Component& component); // its first creation: tick lists, Awake
    // RunCreation below an object that is alive and active in its hierarchy now.
    void CreateActive(GameObject& object);
    // CreateActive's two halves; activeAt is an epoch at which the object was seen active.
    void CreateComponents(GameObject& object, uint64_t activeAt);
    void CreateChildren(GameObject& object, uint64_t activeAt);
    void Disable(Component& component);
    // HierarchyDeactivated's two halves.
    void DisableComponents(GameObject& object);
    void DeactivateChildren(GameObject& object);
    void RunPendingStarts();
    void Tick(std::vector<TickEntry>& list, void (Component::*callback)());
    void RunFixedSteps();
    void RunRoutines(RoutinePhase phase);
    void FlushDestroys();
    void DestroyNow(GameObject& object);
    void DeliverPause(bool paused);
    void Notify(ApplicationEvent event);
    void Install(EngineModule& module, size_t slot, const std::type_info& type);
    void ForEachLiveComponent(void (*visit)(Component&, bool), bool argument);
    void UnloadGameScenes();
    void KeepObjectList(Scene& scene);
    void ProcessSceneLoads();
    void FinishLoad(std::unique_ptr<Scene> scene);
    void Invoke(Component& component, void (Component::*callback)());
    void CompactTickLists();
    void HoldFrameCap();
    void RunLoadStep(SceneManager::PendingLoad& load, const SceneManager::Entry& entry);

    static void SetCurrent(Engine* engine) {
        current_ = engine;
        ObjectTable::current_ = engine ? &engine->objects_ : nullptr;
    }
    static inline thread_local Engine* current_ = nullptr;

    // First, so that it outlives the scenes and every object in them.
    ObjectTable objects_;
    std::vector<std::shared_ptr<void>> extensions_; // by TypeSlots<Engine>
    std::unique_ptr<Clock> ownedClock_;
    Clock* clock_;
    std::thread::id frameThread_;
    TimeState time_;
    double lastClock_ = 0.0;
    InputState input_;
    SceneManager scenes_;
    std::vector<EngineModule*> modules_;     // in the order added
    std::vector<EngineModule*> moduleTable_; // by TypeSlots<EngineModule>
    std::vector<EngineModule*> attachWatchers_;
    uint64_t activityEpoch_ = 1;
    std::vector<ApplicationListener*> listeners_;
    RandomSource random_;
    RandomSource effectsRandom_{~0ull};
    PrefsStore memoryPrefs_;
    PrefsStore* prefs_ = nullptr;

    std::vector<TickEntry> update_, fixedUpdate_, lateUpdate_, gui_;
    std::vector<TickEntry> pendingStart_;
    // The originals' ids beside their copies, for the copy being made (kept for the next one).
    std::vector<std::pair<uint64_t, Object*>> copyEntries_;
    std::vector<GameObject*> rootScratch_; // a load's list of roots, kept for the next load
    // The object list of a game scene that went, empty, for the next scene a load builds.
    std::vector<std::unique_ptr<GameObject>> spareObjectList_;
    std::vector<RoutineRun> routines_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<GameObject*> flushObjects_;
    std::vector<Scene*> scenesWithGaps_; // objects destroyed this flush left gaps in them
    std::vector<Component*> flushComponents_;
    size_t deadTickEntries_ = 0;
    std::vector<int> pendingPause_; // 1 paused, 0 resumed
    bool quitRequested_ = false;
};

// Free functions in the spirit of the usual engines' static object API. They reach the engine
// of Engine::TryGet; Destroy and DontDestroyOnLoad reach the object's own engine.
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
    object.scene().engine().Destroy(object);
}
inline void Destroy(Component& component) {
    (component.HasOwner() ? component.gameObject().scene().engine() : Engine::Get()).Destroy(component);
}
inline void DontDestroyOnLoad(GameObject& object) {
    object.scene().engine().DontDestroyOnLoad(object);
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
