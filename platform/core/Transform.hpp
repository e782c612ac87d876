#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy. World
// values are derived from the parent chain on demand and cached until something above
// changes. A change marks nothing below it: each transform keeps a count of its own changes,
// and its version is the sum of the counts up its parent chain, so a turning root costs the
// same whatever hangs under it.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Registry.hpp"

#include <vector>

namespace rf {

class Transform;
// A transform's children in order; the list's storage comes from the block pool.
using ChildList = std::vector<Transform*, blocks::PooledAllocator<Transform*>>;

class Transform final : public Component {
public:
    Transform();
    Transform(const Transform& other); // copies the local pose only, never the hierarchy links

    // Local pose, relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 position);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat rotation);
    Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 scale);

    // World pose.
    Vec3 position() const;
    void SetPosition(Vec3 position);
    Quat rotation() const;
    void SetRotation(Quat rotation);
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); } // each in [0, 360)
    void SetEulerAngles(Vec3 degrees) { SetRotation(EulerToQuat(degrees)); }
    Vec3 lossyScale() const;
    void SetPositionAndRotation(Vec3 position, Quat rotation);

    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void Translate(Vec3 delta, bool worldSpace = false);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
    Mat4 LocalToWorldMatrix() const;
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform& root();
    // Keeps the world pose by default; with worldPositionStays false the local pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    // Room for this many children, for a parent that collects objects during play.
    void ReserveChildren(int count) { children_.reserve(size_t(count)); }
    Transform& GetChild(int index) const { return *children_.at(size_t(index)); }
    const ChildList& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform& ancestor) const;
    Transform* Find(std::string_view childName) const; // a direct child by name

    // Grows whenever this transform's world pose may have changed; physics and rendering
    // compare it to skip unchanged objects. A change of an ancestor adds exactly one to every
    // version below it, so the difference to an ancestor's version changes only when
    // something between the two moves.
    uint64_t version() const {
        uint64_t sum = 0;
        for (const Transform* node = this; node; node = node->parent_) sum += node->localVersion_;
        return sum;
    }
    // Changes whenever the pose relative to the parent may have changed (a set pose or a new
    // parent), and only then.
    uint64_t localVersion() const { return localVersion_; }
    // Grows whenever something below this transform may have moved relative to it: a
    // descendant's pose, a child added or taken away, or a Touch on it or below it. What is
    // cached in this transform's own space about its subtree (the render module's bounds)
    // stays valid while it holds.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Tells the caches above that what hangs here changed (a renderer's mesh, for one).
    void Touch();

    // A box around what hangs below this transform (itself included), in its own space, kept
    // here for the module that walks the hierarchy to draw it (the render module): valid while
    // the hierarchy version it was made at is the transform's.
    struct BoundsBelow {
        Vec3 min{0, 0, 0}, max{0, 0, 0};
        uint64_t hierarchyVersion = 0; // 0: never made
        bool empty = true;
        bool unbounded = false; // not exact enough to leave anything out by
        // Where this object's first mesh renderer sits among its components (-1: none), and
        // whether more follow it: a renderer that can draw has touched this transform since it
        // was attached, and a component taken away touches it too.
        int firstRenderer = -1;
        bool moreRenderers = false;
        uint64_t madeInWalk = 0; // the walking module's count of its walks when this was made
    };
    BoundsBelow& boundsBelow() const { return boundsBelow_; }

    std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<Transform>(*this); }
    uint32_t ExactType() const override { return uint32_t(TypeSlots<Component>::Of<Transform>()); }
    uint8_t LifecycleMask() const override { return 0; } // a transform has no callbacks

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    void LocalPoseChanged();
    void TouchAncestors();
    void UpdateWorld() const { UpdateWorldAt(version()); }
    void UpdateWorldAt(uint64_t current) const;
    void DetachFromParent();
    void JoinRoots();

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = QuatIdentity();
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    ChildList children_;

    // Wraps on purpose: after a reparenting it is chosen so that version() goes on from one
    // more than it was under the old parent.
    uint64_t localVersion_ = 1;
    uint64_t hierarchyVersion_ = 1;
    mutable uint64_t worldVersion_ = 0; // the version the world pose below was made at
    mutable lanes::Pose world_;
    Registry<Transform>::Slot rootSlot_; // in its scene's roots while it has no parent
    mutable BoundsBelow boundsBelow_;
};

} // namespace rf
