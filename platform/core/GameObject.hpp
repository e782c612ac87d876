#pragma once
// A named, tagged node of a scene: owns its transform and its components.
#include "platform/core/Component.hpp"
#include "platform/core/Transform.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

class Engine;
class Scene;

// A game object's components, its transform first; the list's storage comes from the block
// pool, as the objects' own does.
using ComponentList =
    std::vector<std::unique_ptr<Component>, blocks::PooledAllocator<std::unique_ptr<Component>>>;

class GameObject final : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The two pieces joined, in the name's own storage: no allocation once it is long enough
    // (an object kept for reuse and renamed, as a pool does).
    void SetName(std::string_view first, std::string_view second) {
        name_.assign(first);
        name_.append(second);
    }
    // Gives the name's storage up, leaving the name empty: an object on its way out hands it
    // to a later object's name.
    std::string ReleaseName() {
        std::string name = std::move(name_);
        name_.clear();
        return name;
    }
    const std::string& tag() const { return tag_; }
    // Assigned in the tag's own storage: a kept object re-tagged every level makes no string.
    void SetTag(std::string_view tag) { tag_.assign(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activating runs the creation callbacks of components that never had them.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    // The engine of the scene this object is in.
    Engine& engine() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // Liveness is read through the base: a component type may have an IsAlive of its own
    // (particle systems do) that hides Object::IsAlive.
    template <class T>
    T* GetComponent() const {
        for (const auto& component : components_)
            if (T* match = ComponentCast<T>(component.get()); match && component->IsAlive()) return match;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& component : components_)
            if (T* match = ComponentCast<T>(component.get()); match && component->IsAlive())
                out.push_back(match);
    }
    // Depth first, this object first; inactive objects only when asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (Transform* child : transform_->children())
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents(out);
        for (Transform* child : transform_->children())
            child->gameObject().GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* node = transform_; node; node = node->parent())
            if (T* found = node->gameObject().GetComponent<T>()) return found;
        return nullptr;
    }

    const ComponentList& components() const { return components_; }
    // Attaches a component made elsewhere (a template's copy, for one).
    void Attach(std::unique_ptr<Component> component);

    // The first active object with this name in the loaded scenes of the current engine
    // (Engine::TryGet), or null.
    static GameObject* Find(std::string_view name);
    // Every active object with this tag in the loaded scenes.
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);

private:
    friend class Transform;
    friend class Scene;
    friend class Engine;

    void OnParentChanged(bool wasActiveInHierarchy);
    // Moves this object and everything below it to the target scene, in the same order.
    void MoveSubtree(Scene& target);
    void MoveChildren(Scene& target);
    int RootSiblingIndex() const;

    Scene* scene_;
    size_t scenePlace_ = 0; // in the scene's list of objects
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    // activeInHierarchy as last worked out, and the engine's activity epoch it holds for.
    mutable bool activeCached_ = false;
    mutable uint64_t activeEpoch_ = 0;
    Transform* transform_ = nullptr;
    static constexpr size_t kComponentsReserved = 4;
    ComponentList components_;
};

} // namespace rf

namespace rf {

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_ ? owner_->GetComponentInParent<T>() : nullptr;
}

} // namespace rf
