#include "platform/core/Transform.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"

#include <algorithm>
#include <stdexcept>

namespace rf {

// Room for a couple of children up front: in play a splash or a part is parented under a ring
// part for a moment, and that must not reach the heap.
Transform::Transform() {
    children_.reserve(2);
}

// Counts and caches start afresh: localVersion_ is 1 and worldVersion_ is 0, so the first world
// read of the copy computes its values.
Transform::Transform(const Transform& other)
    : Component(other), localPosition_(other.localPosition_), localRotation_(other.localRotation_),
      localScale_(other.localScale_) {
    children_.reserve(2);
}

void Transform::TouchAncestors() {
    for (Transform* node = parent_; node; node = node->parent_) ++node->hierarchyVersion_;
}

// Leaves localVersion_ alone, so cached world poses stay valid and only what depends on
// hierarchyVersion_ is made again.
void Transform::Touch() {
    ++hierarchyVersion_;
    TouchAncestors();
}

// This transform's own hierarchyVersion_ stays as it is, because nothing below has moved relative
// to it.
void Transform::LocalPoseChanged() {
    // One more for this transform, and through the sum for everything below it.
    ++localVersion_;
    TouchAncestors();
}

// current is this transform's version(); the parent's is that sum less this transform's own
// count, so no level of the chain walks the chain above it again.
void Transform::UpdateWorldAt(uint64_t current) const {
    if (current == worldVersion_) return; // nothing up the chain changed since
    if (parent_) {
        parent_->UpdateWorldAt(current - localVersion_);
        world_ = parent_->world_.Child(localPosition_, localRotation_, localScale_);
    } else {
        world_ = lanes::Pose::Of(localPosition_, localRotation_, localScale_);
    }
    worldVersion_ = current;
}

void Transform::SetLocalPosition(Vec3 position) {
    localPosition_ = position;
    LocalPoseChanged();
}
void Transform::SetLocalRotation(Quat rotation) {
    localRotation_ = glm::normalize(rotation);
    LocalPoseChanged();
}
void Transform::SetLocalScale(Vec3 scale) {
    localScale_ = scale;
    LocalPoseChanged();
}

Vec3 Transform::position() const {
    UpdateWorld();
    return lanes::ToVec3(world_.position);
}
Quat Transform::rotation() const {
    UpdateWorld();
    return lanes::ToQuat(world_.rotation);
}
Vec3 Transform::lossyScale() const {
    UpdateWorld();
    return lanes::ToVec3(world_.scale);
}

void Transform::SetPosition(Vec3 position) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quat rotation) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
}

// One change instead of two, with the same sums SetPosition and SetRotation use.
void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * rotation : rotation);
    LocalPoseChanged();
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat turn = EulerToQuat(eulerDegrees);
    // A world turn is applied after the present rotation, a local one before it, about the
    // transform's own axes.
    if (worldSpace)
        SetRotation(turn * rotation());
    else
        SetLocalRotation(localRotation_ * turn);
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    // A local delta is turned by the rotation but not scaled, so it is a distance in world units.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return position() + rotation() * (lossyScale() * local);
}

// Undoes TransformPoint() in reverse order: position, rotation, then scale. An axis with zero
// scale has no inverse and gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const Vec3 scale = lossyScale();
    const Vec3 unrotated = glm::inverse(rotation()) * (world - position());
    auto safeDivide = [](float value, float by) { return by != 0.0f ? value / by : 0.0f; };
    return {safeDivide(unrotated.x, scale.x), safeDivide(unrotated.y, scale.y),
            safeDivide(unrotated.z, scale.z)};
}

Mat4 Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return world_.Matrix();
}

Transform& Transform::root() {
    Transform* node = this;
    while (node->parent_) node = node->parent_;
    return *node;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* node = this; node; node = node->parent_)
        if (node == &ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* child : children_)
        if (child->gameObject().name() == childName) return child;
    return nullptr;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    TouchAncestors();
    // The subtree keeps its versions: only the parent's share of the sum moves into this one.
    localVersion_ = version();
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
    if (HasOwner()) gameObject().engine().ActivityChanged();
}

// Brings the scene's root list in line with parent_, and can be called repeatedly: the listed()
// check prevents a second entry.
void Transform::JoinRoots() {
    if (parent_ || !HasOwner()) {
        rootSlot_.Leave();
        return;
    }
    Scene& scene = gameObject().scene();
    if (!rootSlot_.listed()) scene.roots_.Add(*this, rootSlot_);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this))
        throw std::invalid_argument("SetParent: a transform cannot become a child of its own descendant");
    if (newParent && &newParent->gameObject().engine() != &gameObject().engine())
        throw std::invalid_argument("SetParent: the new parent belongs to another engine");
    // The world pose is only read when it is to stay (working it out fills a cache, nothing more).
    Vec3 worldPosition{}, worldScale{};
    Quat worldRotation{};
    if (worldPositionStays) {
        worldPosition = position();
        worldRotation = rotation();
        worldScale = lossyScale();
    }
    const bool wasActive = gameObject().activeInHierarchy();

    const uint64_t before = version();
    DetachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
        gameObject().engine().ActivityChanged();
    }
    // Everything below goes on from one more than it was, as after any other change; the
    // difference is taken in wrapping arithmetic.
    localVersion_ = before + 1 - (parent_ ? parent_->version() : 0);
    TouchAncestors();
    if (worldPositionStays) {
        if (parent_) {
            const Vec3 parentScale = parent_->lossyScale();
            localPosition_ = parent_->InverseTransformPoint(worldPosition);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRotation);
            auto safeDivide = [](float value, float by) { return by != 0.0f ? value / by : value; };
            localScale_ = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                           safeDivide(worldScale.z, parentScale.z)};
        } else {
            localPosition_ = worldPosition;
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        }
    }
    gameObject().OnParentChanged(wasActive);
    JoinRoots();
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return gameObject().RootSiblingIndex();
    const auto& siblings = parent_->children_;
    return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return; // root order is the scene's creation order
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // Clamped after the removal, so the size is the last valid place: with 3 children, index 5
    // becomes 2 and the transform goes to the end. SetAsLastSibling() relies on this.
    index = std::clamp(index, 0, int(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? int(parent_->children_.size()) : 0);
}

} // namespace rf
