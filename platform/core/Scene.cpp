#include "platform/core/Scene.hpp"

#include "platform/core/Engine.hpp"

#include <algorithm>

namespace rf {

Scene::Scene(Engine& engine, std::string name, int buildIndex, SceneRole role)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex), role_(role) {}

Scene::~Scene() {
    // Children are destroyed with their scene; drop links first so no object walks a freed parent.
    for (auto& object : objects_) {
        if (!object) continue;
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
    object.scenePlace_ = objects_.size() - 1;
    if (parent) object.transform().SetParent(parent, false);
    return object;
}

void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
    for (const auto& object : objects_)
        if (object && object->IsAlive() && !object->transform().parent()) out.push_back(object.get());
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    const size_t place = object.scenePlace_;
    if (place >= objects_.size() || objects_[place].get() != &object) return nullptr;
    ++emptyPlaces_;
    firstEmptyPlace_ = std::min(firstEmptyPlace_, place);
    if (role_ == SceneRole::Templates) freePlaces_.push_back(place);
    return std::move(objects_[place]);
}

bool Scene::CompactObjects() {
    if (emptyPlaces_ == 0) return false;
    if (role_ == SceneRole::Templates) return false; // its gaps wait for the next objects adopted
    // An object before the first gap keeps its place: it is not touched, nor read (a scene of
    // thousands of objects, most of them never moved, would otherwise be read whole at every load).
    const size_t firstGap = std::min(firstEmptyPlace_, objects_.size());
    size_t kept = firstGap;
    for (size_t i = firstGap; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        if (kept != i) {
            objects_[kept] = std::move(objects_[i]);
            objects_[kept]->scenePlace_ = kept;
        }
        ++kept;
    }
    objects_.resize(kept);
    emptyPlaces_ = 0;
    firstEmptyPlace_ = SIZE_MAX;
    return true;
}

} // namespace rf
