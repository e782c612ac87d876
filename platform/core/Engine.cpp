#include "platform/core/Engine.hpp"

#include "platform/core/Log.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace rf {

EngineModule::~EngineModule() {
    if (engine_) engine_->RemoveModule(this);
}

Engine::Engine(Clock* clock) : frameThread_(std::this_thread::get_id()), scenes_(*this) {
    if (!clock) {
        ownedClock_ = std::make_unique<RealClock>();
        clock = ownedClock_.get();
    }
    clock_ = clock;
    lastClock_ = clock_->Now();
    MakeCurrent();
    routine_memory::Prepare();
    update_.reserve(1024);
    fixedUpdate_.reserve(256);
    lateUpdate_.reserve(256);
    gui_.reserve(16);
    pendingStart_.reserve(1024);
    routines_.reserve(256);
    destroyQueue_.reserve(256);
    componentDestroyQueue_.reserve(64);
    flushObjects_.reserve(256);
    scenesWithGaps_.reserve(8);
    flushComponents_.reserve(64);
    // Room for every kind of live list and module up front: the first of a kind may come
    // during play.
    extensions_.reserve(32);
    moduleTable_.reserve(16);
}

void Engine::Shutdown() {
    MakeCurrent();
    for (auto& run : routines_) Routine::Stop(*run.state);
    routines_.clear();
    // Every live object goes the ordinary way, so destroy callbacks run.
    UnloadGameScenes();
    std::vector<GameObject*> roots;
    scenes_.PersistentScene().GetRootObjects(roots);
    for (GameObject* root : roots) Destroy(*root);
    FlushDestroys();
}

Engine::~Engine() {
    // Destroy callbacks and destructors reach this engine through the facades; afterwards the
    // engine that was current before (if another) is current again.
    Engine* const previous = current_ == this ? nullptr : current_;
    Shutdown();
    // Scenes go while this engine is still current so that destructors may still ask for it.
    scenes_.pending_.clear();
    scenes_.games_.clear();
    scenes_.active_ = nullptr;
    scenes_.live_.clear();
    scenes_.persistent_.reset();
    scenes_.templates_.reset();
    for (EngineModule* module : modules_) module->engine_ = nullptr;
    modules_.clear();
    moduleTable_.clear();
    SetCurrent(previous);
}

Engine& Engine::Get() {
    if (!current_)
        throw std::logic_error(
            "no Engine is current on this thread; the engine API is for an engine's frame thread");
    return *current_;
}

void Engine::RequireFrameThread(const char* what) const {
    if (!IsFrameThread()) throw std::logic_error(std::string(what) + " is only possible on the frame thread");
}

namespace {
// The readable name of a module's class: "N2rf11AudioModuleE" is "rf::AudioModule". Modules are
// plain classes in namespaces, so names made of length-prefixed parts are all this needs; the C++
// library's full demangler is 44 KB of the web module's code. Other names stay mangled.
std::string TypeName(const std::type_info& type) {
    const std::string_view mangled = type.name();
    std::string_view rest = mangled;
    const bool nested = rest.starts_with('N');
    if (nested) rest.remove_prefix(1);
    std::string name;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
        size_t length = 0;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            length = length * 10 + size_t(rest.front() - '0');
            rest.remove_prefix(1);
        }
        if (length == 0 || length > rest.size()) return std::string(mangled);
        const std::string_view part = rest.substr(0, length);
        rest.remove_prefix(length);
        if (!name.empty()) name += "::";
        name += part == "_GLOBAL__N_1" ? "(anonymous namespace)" : part;
        if (!nested) break;
    }
    if (nested && rest == "E") rest = {};
    return name.empty() || !rest.empty() ? std::string(mangled) : name;
}
} // namespace

void Engine::Install(EngineModule& module, size_t slot, const std::type_info& type) {
    if (module.engine_ == this) return;
    if (module.engine_)
        throw std::logic_error("AddModule: this " + TypeName(type) + " is installed in another engine");
    if (slot < moduleTable_.size() && moduleTable_[slot])
        throw std::logic_error("AddModule: a " + TypeName(type) + " is already installed; remove it first");
    if (moduleTable_.size() <= slot) moduleTable_.resize(slot + 1, nullptr);
    moduleTable_[slot] = &module;
    modules_.push_back(&module);
    if (module.WatchesAttachments()) attachWatchers_.push_back(&module);
    module.engine_ = this;
    module.slot_ = slot;
}

void Engine::RemoveModule(EngineModule* module) {
    if (!module || module->engine_ != this) return;
    modules_.erase(std::remove(modules_.begin(), modules_.end(), module), modules_.end());
    attachWatchers_.erase(std::remove(attachWatchers_.begin(), attachWatchers_.end(), module),
                          attachWatchers_.end());
    moduleTable_[module->slot_] = nullptr;
    module->engine_ = nullptr;
}

void Engine::AddApplicationListener(ApplicationListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void Engine::RemoveApplicationListener(ApplicationListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

namespace {
// Called from inside a catch block: logs the exception in flight.
[[gnu::cold, gnu::noinline]] void LogCallbackException() {
    try {
        throw;
    } catch (const std::exception& error) {
        Log::Exception(error);
    } catch (...) {
        Log::Exception("unknown exception", "");
    }
}
} // namespace

// Inline, with the logging out of line: the lifecycle walks make thousands of these calls a
// load, and with the callback known at the call site each is one virtual call, not a call
// through a member pointer inside another call.
inline void Engine::Invoke(Component& component, void (Component::*callback)()) {
    try {
        (component.*callback)();
    } catch (...) {
        LogCallbackException();
    }
}

// ---------------------------------------------------------------- lifecycle

namespace {
// Templates never come alive; scenes being built or copied into run creation when complete.
bool CreationWaits(const Scene& scene) {
    return scene.role() == SceneRole::Templates || scene.role() == SceneRole::Staging ||
           scene.creationDeferred();
}
} // namespace

void Engine::Awaken(Component& component) {
    component.awoken_ = true;
    const uint8_t mask = component.TickMask();
    const TickEntry entry{component.Id(), &component};
    if (mask & kTicksUpdate) update_.push_back(entry);
    if (mask & kTicksFixedUpdate) fixedUpdate_.push_back(entry);
    if (mask & kTicksLateUpdate) lateUpdate_.push_back(entry);
    if (mask & kTicksGui) gui_.push_back(entry);
    if (component.lifecycle_ & kHasAwake) Invoke(component, &Component::Awake);
}

// Small enough to sit in the walks: a component switched on again (a kept stack's, thousands
// a reload) was awoken long ago and only hears OnEnable.
inline void Engine::Create(Component& component, uint64_t ownerActiveAtEpoch) {
    if (!component.IsAlive()) return;
    if (!component.awoken_) Awaken(component);
    // The walk that calls this knows the owner was active at that epoch; only a change of
    // activity since (a callback switching something off) makes it ask again.
    if (component.IsAlive() && component.enabled_ && !component.enableDelivered_ &&
        (ownerActiveAtEpoch == activityEpoch_ || component.gameObject().activeInHierarchy())) {
        component.enableDelivered_ = true;
        if (component.lifecycle_ & kHasOnEnable) Invoke(component, &Component::OnEnable);
        if (!component.started_ && !component.startQueued_) {
            component.startQueued_ = true;
            pendingStart_.push_back({component.Id(), &component});
        }
    }
}

void Engine::ComponentAttached(Component& component) {
    GameObject& object = component.gameObject();
    Scene& scene = object.scene();
    if (CreationWaits(scene)) return;
    if (object.activeInHierarchy()) Create(component, activityEpoch_);
}

void Engine::Disable(Component& component) {
    if (!component.enableDelivered_) return;
    component.enableDelivered_ = false;
    if (component.lifecycle_ & kHasOnDisable) Invoke(component, &Component::OnDisable);
}

void Engine::RunCreation(GameObject& root) {
    if (!root.IsAlive() || !root.activeInHierarchy()) return;
    CreateActive(root);
}

void Engine::CreateActive(GameObject& object) {
    const uint64_t activeAt = activityEpoch_;
    CreateComponents(object, activeAt);
    CreateChildren(object, activeAt);
}

// Index loops: a callback may add components or children while we walk.
inline void Engine::CreateComponents(GameObject& object, uint64_t activeAt) {
    for (size_t i = 0; i < object.components_.size(); ++i) Create(*object.components_[i], activeAt);
}

// Most objects below a stack are leaves: their components are created here, and only an object
// with children of its own costs a call.
void Engine::CreateChildren(GameObject& object, uint64_t activeAt) {
    const auto& children = object.transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject& child = children[i]->gameObject();
        if (!child.activeSelf() || !child.IsAlive()) continue;
        // Under an object still active, a child switched on is active too.
        if (activityEpoch_ != activeAt && !child.activeInHierarchy()) continue;
        const uint64_t childActiveAt = activityEpoch_;
        CreateComponents(child, childActiveAt);
        if (!child.transform().children().empty()) CreateChildren(child, childActiveAt);
    }
}

void Engine::HierarchyActivated(GameObject& root) {
    Scene& scene = root.scene();
    if (CreationWaits(scene)) return;
    RunCreation(root);
}

void Engine::HierarchyDeactivated(GameObject& root) {
    DisableComponents(root);
    DeactivateChildren(root);
}

inline void Engine::DisableComponents(GameObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& component = *object.components_[i];
        Disable(component);
        StopRoutines(component);
    }
}

// As CreateChildren: a leaf's components are switched off here, without a call of its own.
void Engine::DeactivateChildren(GameObject& object) {
    const auto& children = object.transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject& child = children[i]->gameObject();
        if (!child.activeSelf()) continue;
        DisableComponents(child);
        if (!child.transform().children().empty()) DeactivateChildren(child);
    }
}

void Engine::ComponentEnabledChanged(Component& component) {
    if (component.enabled_) {
        if (component.gameObject().activeInHierarchy()) ComponentAttached(component);
    } else {
        Disable(component);
    }
}

void Engine::RunPendingStarts() {
    // Starts may create further components; those join this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        const TickEntry entry = pendingStart_[i];
        if (!objects_.Resolve(entry.id)) continue;
        Component& component = *entry.component;
        component.startQueued_ = false;
        if (component.started_ || !component.IsActiveAndEnabled()) continue; // OnEnable queues it again
        component.started_ = true;
        if (component.lifecycle_ & kHasStart) Invoke(component, &Component::Start);
    }
    pendingStart_.clear();
}

void Engine::Tick(std::vector<TickEntry>& list, void (Component::*callback)()) {
    const size_t count = list.size(); // components created during the pass tick from the next one
    for (size_t i = 0; i < count; ++i) {
        const TickEntry entry = list[i];
        if (!entry.component) continue;
        if (!objects_.Resolve(entry.id)) {
            list[i].component = nullptr;
            ++deadTickEntries_;
            continue;
        }
        Component& component = *entry.component;
        if (component.started_ && component.IsActiveAndEnabled()) Invoke(component, callback);
    }
}

void Engine::CompactTickLists() {
    if (deadTickEntries_ < 64) return;
    for (auto* list : {&update_, &fixedUpdate_, &lateUpdate_, &gui_})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [this](const TickEntry& entry) { return !objects_.Resolve(entry.id); }),
                    list->end());
    deadTickEntries_ = 0;
}

// ---------------------------------------------------------------- frame

void Engine::Frame() {
    RequireFrameThread("running a frame");
    MakeCurrent();
    for (int paused : pendingPause_) DeliverPause(paused != 0);
    pendingPause_.clear();

    const double now = clock_->Now();
    const double raw = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    ++time_.frameCount;
    time_.unscaledDelta = raw;
    time_.delta = std::min(raw, double(time_.maximumDeltaTime)) * time_.timeScale;
    time_.time += time_.delta;
    time_.unscaledTime += raw;
    time_.realtime = now;

    input_.BeginFrame();
    RunPendingStarts();
    RunFixedSteps();
    RunPendingStarts();
    Tick(update_, &Component::Update);
    RunRoutines(RoutinePhase::Update);
    // Index loops: a hook may add or remove modules.
    for (size_t i = 0; i < modules_.size(); ++i)
        modules_[i]->Advance(float(time_.delta), float(time_.unscaledDelta));
    Tick(lateUpdate_, &Component::LateUpdate);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->Render();
    Tick(gui_, &Component::OnGUI);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->Overlay();
    RunRoutines(RoutinePhase::EndOfFrame);
    FlushDestroys();
    ProcessSceneLoads();
    CompactTickLists();
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->EndFrame();
    HoldFrameCap();
}

void Engine::HoldFrameCap() {
    // As on the usual engines, the cap binds only with vertical sync off: otherwise the display
    // paces the frames. The wait goes through the clock, so a browser's never blocks.
    if (time_.vSyncCount > 0 || time_.targetFrameRate <= 0) return;
    const double end = time_.realtime + 1.0 / double(time_.targetFrameRate);
    const double now = clock_->Now();
    if (now < end) clock_->Sleep(end - now);
}

void Engine::RunFixedSteps() {
    time_.stepper.step = time_.fixedDeltaTime;
    const int steps = time_.stepper.Advance(time_.delta);
    for (int i = 0; i < steps; ++i) {
        time_.inFixedStep = true;
        time_.fixedTime += time_.fixedDeltaTime;
        RunPendingStarts();
        Tick(fixedUpdate_, &Component::FixedUpdate);
        const auto& live = scenes_.LiveScenes();
        for (size_t s = 0; s < live.size(); ++s)
            for (size_t m = 0; m < modules_.size(); ++m)
                modules_[m]->FixedStep(*live[s], time_.fixedDeltaTime);
        time_.inFixedStep = false;
    }
    // Between frames the fixed clock trails the game clock by less than one step.
    time_.fixedTime = std::min(time_.fixedTime, time_.time);
}

// ---------------------------------------------------------------- routines

Routine Engine::StartRoutine(Component& owner, Routine routine) {
    RequireFrameThread("starting a routine");
    if (!routine.IsValid()) return routine;
    if (!owner.IsAlive() || !owner.HasOwner() || !owner.gameObject().activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '" +
                     (owner.HasOwner() ? owner.gameObject().name() : std::string("?")) + "' is inactive");
        return routine;
    }
    routines_.push_back({routine.State(), owner.Id()});
    owner.ranRoutines_ = true;
    Routine::Step(*routine.State(), RoutinePhase::Update); // the first step runs at once
    return routine;
}

void Engine::StopRoutine(const Routine& routine) {
    if (routine.IsValid()) Routine::Stop(*routine.State());
}

void Engine::StopRoutines(const Component& owner) {
    // Deactivating a ring's parts asks this of every component: most never ran a routine.
    if (!owner.ranRoutines_) return;
    for (auto& run : routines_)
        if (run.owner == owner.Id()) Routine::Stop(*run.state);
}

void Engine::RunRoutines(RoutinePhase phase) {
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        // The state by its address, not a counted copy (two atomic operations per routine per
        // phase): a step that starts routines may move the list, but only this loop's end
        // takes entries out of it, so the state lives at least as long as the step.
        RoutineState* const state = routines_[i].state.get();
        if (state->done) continue;
        auto* owner = static_cast<Component*>(objects_.Resolve(routines_[i].owner));
        if (!owner || !owner->gameObject().activeInHierarchy()) {
            Routine::Stop(*state);
            continue;
        }
        try {
            Routine::Step(*state, phase);
        } catch (const std::exception& error) {
            Log::Exception(error);
        } catch (...) {
            Log::Exception("unknown exception in a routine", "");
        }
    }
    if (phase == RoutinePhase::EndOfFrame)
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RoutineRun& run) { return run.state->done; }),
                        routines_.end());
}

// ---------------------------------------------------------------- objects

namespace {

void KillSubtree(GameObject& object) {
    for (const auto& component : object.components()) component->Kill();
    object.Kill();
    for (Transform* child : object.transform().children()) KillSubtree(child->gameObject());
}

} // namespace

void Engine::Destroy(GameObject& object) {
    if (!object.IsAlive()) return;
    KillSubtree(object);
    destroyQueue_.push_back(&object);
}

void Engine::Destroy(Component& component) {
    if (!component.IsAlive()) return;
    if (ComponentCast<Transform>(&component)) {
        Log::Warning("Destroying a transform is not allowed; destroy its game object instead");
        return;
    }
    component.Kill();
    componentDestroyQueue_.push_back(&component);
}

void Engine::DestroyNow(GameObject& object) {
    // Children first, as their parent's OnDestroy may still look at them.
    while (!object.transform().children().empty())
        DestroyNow(object.transform().children().back()->gameObject());
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& component = *object.components_[i];
        Disable(component);
        if (component.awoken_ && !component.destroyed_) {
            component.destroyed_ = true;
            if (component.lifecycle_ & kHasOnDestroy) Invoke(component, &Component::OnDestroy);
        }
    }
    object.transform().DetachFromParent();
    Scene& scene = object.scene();
    if (scene.emptyPlaces_ == 0) scenesWithGaps_.push_back(&scene);
    scene.Release(object); // the returned owner deletes the object here
}

namespace {
// An object under a destroyed ancestor goes with that ancestor.
bool HasDestroyedAncestor(const GameObject& object) {
    for (const Transform* node = object.transform().parent(); node; node = node->parent())
        if (!node->gameObject().IsAlive()) return true;
    return false;
}
} // namespace

void Engine::FlushDestroys() {
    // OnDestroy may destroy more; keep going until both queues stay empty. The queues trade
    // buffers with the scratch lists, so a warm engine destroys without allocating.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        flushComponents_.swap(componentDestroyQueue_);
        for (Component* component : flushComponents_) {
            GameObject& owner = component->gameObject();
            if (!owner.IsAlive()) continue; // goes with its object
            Disable(*component);
            if (component->awoken_ && !component->destroyed_) {
                component->destroyed_ = true;
                if (component->lifecycle_ & kHasOnDestroy) Invoke(*component, &Component::OnDestroy);
            }
            auto& list = owner.components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const auto& held) { return held.get() == component; }),
                       list.end());
            // What the caches above kept of this object's components (places, bounds) is stale.
            owner.transform().Touch();
        }
        flushComponents_.clear();
        flushObjects_.swap(destroyQueue_);
        // Pick the topmost destroyed objects before anything is deleted: they take the rest along.
        size_t roots = 0;
        for (GameObject* object : flushObjects_)
            if (!HasDestroyedAncestor(*object)) flushObjects_[roots++] = object;
        flushObjects_.resize(roots);
        for (GameObject* object : flushObjects_) DestroyNow(*object);
        flushObjects_.clear();
    }
    for (Scene* scene : scenesWithGaps_) scene->CompactObjects();
    scenesWithGaps_.clear();
    // Objects moved to another scene during the frame left gaps too.
    for (Scene* scene : scenes_.LiveScenes()) scene->CompactObjects();
    scenes_.Templates().CompactObjects();
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root().gameObject();
    if (&root != &object)
        Log::Warning("DontDestroyOnLoad only works for root objects; moving the root '" + root.name() + "'");
    if (root.scene().role() != SceneRole::Game) return;
    root.MoveSubtree(scenes_.PersistentScene());
}

void Engine::MoveToScene(GameObject& root, Scene& scene) {
    if (root.transform().parent())
        throw std::invalid_argument("MoveToScene: '" + root.name() + "' is not a root object");
    if (&scene.engine() != this || &root.engine() != this)
        throw std::invalid_argument("MoveToScene: the scene belongs to another engine");
    root.MoveSubtree(scene);
    // An active object moved into a live scene comes alive there, as a new one would.
    if (root.activeInHierarchy()) HierarchyActivated(root);
}

namespace {

// Each object and component of a template against its copy, by handle key. Filled while
// copying and sorted once: a copy allocates its table once, not a node per object (a tower
// stack is some six hundred of them).
class CopyMap {
public:
    using Entry = std::pair<uint64_t, Object*>;
    // Works in the storage given (an engine's, kept from one copy to the next).
    CopyMap(std::vector<Entry>& storage, size_t expected) : entries_(storage) {
        entries_.clear();
        entries_.reserve(expected);
    }
    void Add(const Object& original, Object& copy) { entries_.push_back({original.Id().Key(), &copy}); }
    void Seal() {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    Object* Find(uint64_t key) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& entry, uint64_t wanted) { return entry.first < wanted; });
        return it != entries_.end() && it->first == key ? it->second : nullptr;
    }

private:
    std::vector<Entry>& entries_;
};

// Objects, transforms and components under original, itself included.
size_t CountCopies(const GameObject& original) {
    size_t count = 2 + original.components().size();
    for (const Transform* child : original.transform().children()) count += CountCopies(child->gameObject());
    return count;
}

class RemapVisitor final : public RefVisitor {
public:
    explicit RemapVisitor(const CopyMap& map) : map_(map) {}
    void Visit(RefBase& ref) override {
        if (Object* copy = map_.Find(ref.Id().Key())) ref.Reset(copy);
    }

private:
    const CopyMap& map_;
};

GameObject& CopyHierarchy(const GameObject& original, Scene& scene, Transform* parent, CopyMap& map) {
    GameObject& copy = scene.CreateObject(original.name(), nullptr);
    copy.SetTag(original.tag());
    map.Add(original, copy);
    map.Add(original.transform(), copy.transform());
    Transform& transform = copy.transform();
    transform.SetLocalPosition(original.transform().localPosition());
    transform.SetLocalRotation(original.transform().localRotation());
    transform.SetLocalScale(original.transform().localScale());
    if (parent) transform.SetParent(parent, false);
    if (!original.activeSelf()) copy.SetActive(false);
    for (const auto& component : original.components()) {
        if (ComponentCast<Transform>(component.get())) continue;
        std::unique_ptr<Component> clone = component->CloneComponent();
        map.Add(*component, *clone);
        copy.Attach(std::move(clone)); // creation waits: the scene defers it during the copy
    }
    for (Transform* child : original.transform().children())
        CopyHierarchy(child->gameObject(), scene, &transform, map);
    return copy;
}

void RemapReferences(GameObject& copy, RefVisitor& visitor) {
    for (const auto& component : copy.components()) component->VisitRefs(visitor);
    for (Transform* child : copy.transform().children()) RemapReferences(child->gameObject(), visitor);
}

} // namespace

// Creation callbacks of a scene wait while this lives.
struct Engine::DeferredCreation {
    explicit DeferredCreation(Scene& scene) : scene(scene) { ++scene.deferCreation_; }
    ~DeferredCreation() { --scene.deferCreation_; }
    Scene& scene;
};

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    return InstantiatePlaced(original, parent, worldPositionStays, nullptr);
}

GameObject& Engine::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    const Pose pose{position, rotation};
    return InstantiatePlaced(original, parent, false, &pose);
}

GameObject& Engine::InstantiatePlaced(const GameObject& original, Transform* parent, bool worldPositionStays,
                                      const Pose* pose) {
    RequireFrameThread("Instantiate");
    if (parent && &parent->gameObject().engine() != this)
        throw std::invalid_argument("Instantiate: the parent belongs to another engine");
    Scene& scene = parent ? parent->gameObject().scene() : scenes_.ActiveScene();
    GameObject* copy = nullptr;
    {
        // The copy is complete, placed and remapped before any of its creation callbacks run.
        DeferredCreation defer(scene);
        // Taken out while in use, so that a copy made from inside this one has storage of
        // its own.
        std::vector<CopyMap::Entry> entries = std::move(copyEntries_);
        CopyMap map(entries, CountCopies(original));
        copy = &CopyHierarchy(original, scene, nullptr, map);
        map.Seal();
        copy->SetName(original.name(), "(Clone)");
        if (parent) copy->transform().SetParent(parent, worldPositionStays);
        if (pose) copy->transform().SetPositionAndRotation(pose->position, pose->rotation);
        RemapVisitor remap(map);
        RemapReferences(*copy, remap);
        copyEntries_ = std::move(entries);
    }
    if (scene.deferCreation_ == 0 && scene.IsLive()) RunCreation(*copy);
    return *copy;
}

// ---------------------------------------------------------------- application events

void Engine::ForEachLiveComponent(void (*visit)(Component&, bool), bool argument) {
    const auto& live = scenes_.LiveScenes();
    for (size_t s = 0; s < live.size(); ++s) {
        Scene& scene = *live[s];
        for (size_t i = 0; i < scene.objects_.size(); ++i) {
            if (!scene.objects_[i]) continue;
            GameObject& object = *scene.objects_[i];
            if (!object.IsAlive()) continue;
            for (size_t c = 0; c < object.components_.size(); ++c) {
                Component& component = *object.components_[c];
                if (component.IsAlive() && component.awoken_) visit(component, argument);
            }
        }
    }
}

void Engine::QueuePause(bool paused) {
    pendingPause_.push_back(paused ? 1 : 0);
}

void Engine::DeliverPause(bool paused) {
    ForEachLiveComponent(
        [](Component& component, bool value) {
            try {
                component.OnApplicationPause(value);
            } catch (const std::exception& error) {
                Log::Exception(error);
            }
        },
        paused);
    Notify(paused ? ApplicationEvent::Pause : ApplicationEvent::Resume);
}

void Engine::Notify(ApplicationEvent event) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        try {
            listeners_[i]->OnApplicationEvent(event);
        } catch (const std::exception& error) {
            Log::Exception(error);
        }
    }
}

void Engine::DeliverQuit() {
    MakeCurrent();
    ForEachLiveComponent(
        [](Component& component, bool) {
            try {
                component.OnApplicationQuit();
            } catch (const std::exception& error) {
                Log::Exception(error);
            }
        },
        false);
    Notify(ApplicationEvent::Quit);
}

// ---------------------------------------------------------------- scenes

void Engine::UnloadGameScenes() {
    std::vector<GameObject*> roots = std::move(rootScratch_);
    for (auto& scene : scenes_.games_) {
        roots.clear();
        scene->GetRootObjects(roots);
        for (GameObject* root : roots) Destroy(*root);
    }
    rootScratch_ = std::move(roots);
    FlushDestroys();
    for (auto& scene : scenes_.games_) {
        for (EngineModule* module : modules_) module->SceneUnloading(*scene);
        KeepObjectList(*scene);
    }
    scenes_.games_.clear();
    scenes_.active_ = nullptr;
    scenes_.RebuildLiveList();
}

void Engine::KeepObjectList(Scene& scene) {
    // Only a list whose objects have all gone: one still holding any is left to its scene.
    for (const auto& object : scene.objects_)
        if (object) return;
    if (scene.objects_.capacity() <= spareObjectList_.capacity()) return;
    spareObjectList_ = std::move(scene.objects_);
    spareObjectList_.clear();
}

void Engine::FinishLoad(std::unique_ptr<Scene> scene) {
    for (auto& outgoing : scenes_.games_)
        for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->BeforeSceneUnload(*outgoing);
    UnloadGameScenes();
    scene->role_ = SceneRole::Game;
    scenes_.games_.push_back(std::move(scene));
    Scene& loaded = *scenes_.games_.back();
    scenes_.active_ = &loaded;
    scenes_.RebuildLiveList();
    // Creation callbacks run once the whole scene exists, root by root in authored order
    // (roots the hooks below keep across loads included).
    // Taken out while creation runs: a callback that reaches a load of its own gets its own.
    std::vector<GameObject*> roots = std::move(rootScratch_);
    roots.clear();
    loaded.GetRootObjects(roots);
    // Scene-wide settings take effect now, not while the scene was being built behind another.
    for (size_t i = 0; i < loaded.onLoaded_.size(); ++i) loaded.onLoaded_[i]();
    loaded.onLoaded_.clear();
    for (GameObject* root : roots) RunCreation(*root);
    rootScratch_ = std::move(roots);
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->SceneLoaded(loaded);
}

void Engine::RunLoadStep(SceneManager::PendingLoad& load, const SceneManager::Entry& entry) {
    // Objects a step makes without a parent belong to the scene being built.
    Scene* previousActive = scenes_.active_;
    scenes_.active_ = load.staged.get();
    try {
        DeferredCreation defer(*load.staged);
        entry.steps[load.nextStep](*load.staged);
    } catch (...) {
        // The failed load and every other waiting one are dropped: the host reports the fault.
        scenes_.active_ = previousActive;
        scenes_.pending_.clear();
        throw;
    }
    scenes_.active_ = previousActive;
    ++load.nextStep;
}

void Engine::LoadStartScene(int buildIndex) {
    RequireFrameThread("LoadStartScene");
    MakeCurrent();
    scenes_.LoadScene(buildIndex);
    ProcessSceneLoads();
}

void Engine::ProcessSceneLoads() {
    // Index loops, the load taken out while it runs: a step may ask for another load. Loads
    // still under way move to the front, so waiting costs no allocation.
    auto& pending = scenes_.pending_;
    size_t kept = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        SceneManager::PendingLoad load = std::move(pending[i]);
        const SceneManager::Entry& entry = scenes_.Lookup(load.buildIndex);
        if (!load.staged) {
            load.staged = std::make_unique<Scene>(*this, entry.name, load.buildIndex, SceneRole::Staging);
            // The list of a scene that went, with room for as many objects as that one had.
            load.staged->objects_ = std::move(spareObjectList_);
            spareObjectList_.clear();
        }
        // A background load takes one step a frame, so that no frame carries the whole load
        // and the frames between can show its progress; a direct load takes them all now.
        const size_t total = entry.steps.size();
        const size_t last = load.operation ? std::min(total, load.nextStep + 1) : total;
        while (load.nextStep < last) RunLoadStep(load, entry);
        const bool built = load.nextStep >= total;
        if (load.operation)
            load.operation->progress = built ? 0.9f : 0.9f * float(load.nextStep) / float(total);
        if (!built || (load.operation && !load.operation->allowSceneActivation)) {
            pending[kept++] = std::move(load);
            continue;
        }
        FinishLoad(std::move(load.staged));
        if (load.operation) {
            load.operation->progress = 1.0f;
            load.operation->isDone = true;
        }
    }
    pending.resize(kept);
}

// ---------------------------------------------------------------- free functions

GameObject& CreateGameObject(std::string name) {
    return Engine::Get().scenes().ActiveScene().CreateObject(std::move(name));
}

GameObject& Instantiate(const GameObject& original) {
    return Engine::Get().Instantiate(original, nullptr, false);
}

GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    return Engine::Get().Instantiate(original, parent, worldPositionStays);
}

GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::Get().Instantiate(original, position, rotation, parent);
}

void Application::Quit() {
    if (Engine* engine = Engine::TryGet()) engine->RequestQuit();
}

bool Application::isFocused() {
    return true;
}

} // namespace rf
