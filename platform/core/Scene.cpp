#include "platform/core/Scene.hpp"

#include "platform/core/Engine.hpp"

#include <algorithm>

namespace rf {

Scene::Scene(Engine& engine, std::string name, int buildIndex, SceneRole role)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex), role_(role) {}

Scene::~Scene() {
    // Children are destroyed with their scene; drop links first so no object walks a freed parent.
    for (auto& object : objects_) {
        object->transform_->parent_ = nullptr;
        object->transform_->children_.clear();
    }
    objects_.clear();
    extensions_.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    engine_->RequireFrameThread("creating a scene object");
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& object = *objects_.back();
    if (parent) object.transform().SetParent(parent, false);
    return object;
}

void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
    for (const auto& object : objects_)
        if (object->IsAlive() && !object->transform().parent()) out.push_back(object.get());
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& held) { return held.get() == &object; });
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<GameObject> released = std::move(*it);
    objects_.erase(it);
    return released;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    objects_.push_back(std::move(object));
}

} // namespace rf
