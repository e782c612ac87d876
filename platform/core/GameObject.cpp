#include "platform/core/GameObject.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"

#include <stdexcept>

namespace rf {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->owner_ = this;
    transform->typeSlot_ = transform->ExactType();
    transform->lifecycle_ = transform->LifecycleMask();
    transform_ = transform.get();
    // Most objects carry a few components besides their transform: room for them from the
    // start saves the list's growth steps for each object a load builds.
    components_.reserve(kComponentsReserved);
    components_.push_back(std::move(transform));
    ObjectTable& table = scene.engine().objects();
    table.Register(*this);
    table.Register(*transform_);
    transform_->JoinRoots();
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    // Loads switch thousands of objects on, each asking this of itself per component: the
    // answers are kept until something's activity or parent changes, so each is one step up.
    const uint64_t epoch = scene_->engine().activityEpoch();
    if (activeEpoch_ == epoch) return activeCached_;
    const Transform* parent = transform_->parent();
    const bool active = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    activeCached_ = active;
    activeEpoch_ = epoch;
    return active;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    engine().ActivityChanged();
    const bool isActive = activeInHierarchy();
    if (wasActive == isActive) return;
    if (isActive)
        engine().HierarchyActivated(*this);
    else
        engine().HierarchyDeactivated(*this);
}

Engine& GameObject::engine() const {
    return scene_->engine();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Engine& owner = engine();
    owner.RequireFrameThread("adding a component");
    component->typeSlot_ = component->ExactType();
    component->lifecycle_ = component->LifecycleMask();
    if (ComponentCast<Transform>(component.get()))
        throw std::logic_error("AddComponent: a game object has exactly one transform");
    component->owner_ = this;
    owner.objects().Register(*component);
    Component& added = *component;
    components_.push_back(std::move(component));
    owner.TellAttached(added);
    owner.ComponentAttached(added);
}

void GameObject::MoveSubtree(Scene& target) {
    if (scene_ == &target) return;
    scene_->HandOver(*this, target); // the engine closes the gap at the end of the frame
    if (!transform_->parent()) {
        transform_->rootSlot_.Leave();
        transform_->JoinRoots();
    }
    MoveChildren(target);
}

// Below the subtree's top no object is a root: they only change hands, in order.
void GameObject::MoveChildren(Scene& target) {
    for (Transform* child : transform_->children()) {
        GameObject& below = child->gameObject();
        if (below.scene_ == &target) continue;
        below.scene_->HandOver(below, target);
        // Most are leaves (a ring's parts): no call for an empty list.
        if (!child->children().empty()) below.MoveChildren(target);
    }
}

// The caller passes the activity from before the reparenting, since it can no longer be worked out
// here. The scene move comes first, so the engine told below is that of the new scene.
void GameObject::OnParentChanged(bool wasActiveInHierarchy) {
    Transform* parent = transform_->parent();
    if (parent && &parent->gameObject().scene() != scene_) {
        MoveSubtree(parent->gameObject().scene());
    }
    const bool isActive = activeInHierarchy();
    if (wasActiveInHierarchy == isActive) return;
    if (isActive)
        engine().HierarchyActivated(*this);
    else
        engine().HierarchyDeactivated(*this);
}

// Counts the parentless objects ahead of this one, skipping emptied places. For a list of root A,
// its child B, a gap and root C, C gets 1.
int GameObject::RootSiblingIndex() const {
    int index = 0;
    for (const auto& object : scene_->objects()) {
        if (!object) continue;
        if (object.get() == this) return index;
        if (!object->transform().parent()) ++index;
    }
    return index;
}

GameObject* GameObject::Find(std::string_view name) {
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    for (Scene* scene : engine->scenes().LiveScenes())
        for (const auto& object : scene->objects())
            if (object && object->IsAlive() && object->name_ == name && object->activeInHierarchy())
                return object.get();
    return nullptr;
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
    Engine* engine = Engine::TryGet();
    if (!engine) return;
    for (Scene* scene : engine->scenes().LiveScenes())
        for (const auto& object : scene->objects())
            if (object && object->IsAlive() && object->tag_ == tag && object->activeInHierarchy())
                out.push_back(object.get());
}

} // namespace rf
