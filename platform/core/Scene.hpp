#pragma once
// A scene owns its game objects and belongs to one engine. Modules hang per-scene state on it
// as extensions (the physics world of a scene, for example), created on first use and dropped
// with the scene.
#include "platform/core/BlockPool.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Registry.hpp"
#include "platform/core/TypeSlot.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rf {

class Engine;

class SceneExtension {
public:
    virtual ~SceneExtension() = default;
};

enum class SceneRole { Game, Persistent, Templates, Staging };

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex, SceneRole role);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // A scene is made at every load and the last one goes with it: its storage, and that of
    // its load callbacks, comes from the block pool, so the next scene takes the last one's.
    static void* operator new(std::size_t size) { return blocks::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept { blocks::Give(block, size); }

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    SceneRole role() const { return role_; }
    // Live scenes are ticked and searched; templates and scenes still loading are not.
    bool IsLive() const { return role_ == SceneRole::Game || role_ == SceneRole::Persistent; }

    // Creates an active object at the origin, as a root or under parent.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);

    // Every object of the scene in creation order (roots and children). The places of objects
    // destroyed or moved to another scene are empty (null) until the engine closes them up
    // after its destroys at the end of the frame: a walk during the frame skips them.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    void GetRootObjects(std::vector<GameObject*>& out) const;
    // The transforms without a parent, in no particular order: where a walk of the whole
    // hierarchy starts (the render module's). Destroyed ones stay until the end of the frame.
    const Registry<Transform>::List& roots() const { return roots_.items(); }
    // True while a builder or Instantiate is filling the scene.
    bool creationDeferred() const { return deferCreation_ > 0; }

    // Runs once when the scene comes in, before the creation callbacks of its objects: the
    // place for scene-wide settings (gravity, time scale), which must change nothing while the
    // scene is still being built behind another one.
    void OnLoaded(std::function<void()> callback) { onLoaded_.push_back(std::move(callback)); }

    template <class T>
    T& Extension() {
        const size_t slot = TypeSlots<SceneExtension>::Of<T>();
        if (extensions_.size() <= slot) extensions_.resize(slot + 1);
        if (!extensions_[slot]) extensions_[slot] = std::make_unique<T>(*this);
        return static_cast<T&>(*extensions_[slot]);
    }
    template <class T>
    T* FindExtension() const {
        const size_t slot = TypeSlots<SceneExtension>::Of<T>();
        return slot < extensions_.size() ? static_cast<T*>(extensions_[slot].get()) : nullptr;
    }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
    friend class Transform;

    // Takes the object out in constant time, leaving its place empty; CompactObjects closes
    // the gaps, keeping the order, in every scene but the templates scene (see freePlaces_).
    std::unique_ptr<GameObject> Release(GameObject& object);
    // Releases the object and gives it to target in one step, in target's first free place
    // or at its end. Inline: thousands of kept objects move each way at every load.
    void HandOver(GameObject& object, Scene& target);
    bool CompactObjects();

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    SceneRole role_;
    Registry<Transform> roots_; // before the objects, whose transforms leave it as they go
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t emptyPlaces_ = 0;
    size_t firstEmptyPlace_ = SIZE_MAX; // the lowest place emptied since the last compaction
    // The templates scene's empty places. Its order means nothing (it is never ticked, searched
    // or drawn), and the objects the pools keep there leave it from anywhere at each load and
    // come back at the next unload: instead of moving every object after the first gap down,
    // the gaps stay, and the objects that come back take them.
    std::vector<size_t> freePlaces_;
    // Few and made with the scene: their list's room comes from the block pool.
    std::vector<std::unique_ptr<SceneExtension>, blocks::PooledAllocator<std::unique_ptr<SceneExtension>>>
        extensions_;
    std::vector<std::function<void()>, blocks::PooledAllocator<std::function<void()>>> onLoaded_;
    // While a builder or Instantiate fills the scene, creation callbacks wait until it is done.
    int deferCreation_ = 0;
};

// Always inlined: the subtree walks call it once per object, and a call's frame costs as much
// as the hand-over itself.
[[gnu::always_inline]] inline void Scene::HandOver(GameObject& object, Scene& target) {
    const size_t place = object.scenePlace_;
    if (place >= objects_.size() || objects_[place].get() != &object) return;
    ++emptyPlaces_;
    if (place < firstEmptyPlace_) firstEmptyPlace_ = place;
    if (role_ == SceneRole::Templates) freePlaces_.push_back(place);
    std::unique_ptr<GameObject>& from = objects_[place];
    object.scene_ = &target;
    if (!target.freePlaces_.empty()) {
        const size_t into = target.freePlaces_.back();
        target.freePlaces_.pop_back();
        --target.emptyPlaces_;
        object.scenePlace_ = into;
        // A free place holds no object: swapping leaves this one's place empty with no check
        // for an object to destroy.
        target.objects_[into].swap(from);
        return;
    }
    object.scenePlace_ = target.objects_.size();
    target.objects_.push_back(std::move(from));
}

} // namespace rf
