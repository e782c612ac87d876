#include "platform/physics/PhysicsWorld.hpp"

#include "platform/core/Log.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace rf {

using geom::Aabb;

// The exact shape of a collider at its current pose, in world space.
struct PhysicsWorld::ShapeView {
    Collider::Shape kind = Collider::Shape::Sphere;
    Vec3 center{0};
    float radius = 0;
    Quat rotation{1, 0, 0, 0};
    Vec3 half{0};
    const TriangleMesh* mesh = nullptr;
    const Mat4* toWorld = nullptr;
    const Mat4* toLocal = nullptr;
};

// Fixed colliders under one root transform, with a bounding-volume tree over their bounds
// in that root's space. Leaves past `built` were added since the last build and are
// searched one by one until the next rebuild.
struct PhysicsWorld::Group {
    struct Leaf {
        Collider* collider;
        Aabb box;
        int node;
    };
    struct Node {
        Aabb box;
        int parent = -1;
        int left = -1, right = -1;
        int first = 0, count = 0; // leaf range in `order` when count > 0
    };
    Transform* root = nullptr;
    ObjectId rootId;
    uint64_t rootVersion = 0;
    Mat4 toLocal{1};
    std::vector<Leaf> leaves;
    std::vector<int> order;
    std::vector<Node> nodes;
    int built = 0;
    int live = 0;
    int dead = 0;
};

struct PhysicsWorld::BodyContact {
    Collider* other;
    Rigidbody* otherBody; // dynamic other body, or null
    ContactPoint contact;
    bool solve; // swept hits are reported but already resolved
    float accumulated;
};

struct PhysicsWorld::Pair {
    uint64_t selfKey;
    uint64_t otherKey;
    Ref<GameObject> self;
    Ref<GameObject> other;
    Ref<Collider> otherCollider;
    Ref<Rigidbody> otherBody;
    Vec3 relativeVelocity;
    int firstContact;
    int contactCount;
};

namespace {

constexpr float kSkin = 0.001f;     // swept bodies stop this short of the surface they hit
constexpr int kMaxMeshContacts = 4; // per mesh, enough for a ball in a corner

float MaxAbs(Vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
Vec3 Point(const Mat4& m, Vec3 p) {
    return Vec3(m * Vec4(p, 1.0f));
}

Vec3 MaskLinear(Vec3 v, uint8_t constraints) {
    if (constraints & FreezePositionX) v.x = 0;
    if (constraints & FreezePositionY) v.y = 0;
    if (constraints & FreezePositionZ) v.z = 0;
    return v;
}
Vec3 MaskAngular(Vec3 w, uint8_t constraints) {
    if (constraints & FreezeRotationX) w.x = 0;
    if (constraints & FreezeRotationY) w.y = 0;
    if (constraints & FreezeRotationZ) w.z = 0;
    return w;
}

void BoxCorners(Vec3 half, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
}

// The twelve outward-wound triangles of a box centred at the origin.
void BoxTriangle(const Vec3 corners[8], int index, Vec3& a, Vec3& b, Vec3& c) {
    static const int kFaces[12][3] = {{0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {0, 1, 3}, {0, 3, 2},
                                      {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6}};
    a = corners[kFaces[index][0]];
    b = corners[kFaces[index][1]];
    c = corners[kFaces[index][2]];
}

// Contacts of a sphere (radius 0 for a box corner) with a shape, closer than `offset`.
int SphereContacts(Vec3 center, float r, float offset, const PhysicsWorld::ShapeView& shape,
                   ContactPoint* out, int capacity) {
    switch (shape.kind) {
    case Collider::Shape::Sphere: {
        const Vec3 d = center - shape.center;
        const float dist = glm::length(d);
        const float separation = dist - r - shape.radius;
        if (separation >= offset) return 0;
        const Vec3 n = dist > 1e-7f ? d / dist : Vec3(0, 1, 0);
        out[0] = {shape.center + n * shape.radius, n, separation};
        return 1;
    }
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        const Vec3 p = inverse * (center - shape.center);
        const Vec3 q = glm::clamp(p, -shape.half, shape.half);
        Vec3 n{0}, point = q;
        float separation;
        if (q == p) {
            int axis = 0;
            float depth = 1e30f;
            for (int a = 0; a < 3; ++a)
                if (shape.half[a] - std::abs(p[a]) < depth) {
                    depth = shape.half[a] - std::abs(p[a]);
                    axis = a;
                }
            const float sign = p[axis] >= 0 ? 1.0f : -1.0f;
            n[axis] = sign;
            point[axis] = sign * shape.half[axis];
            separation = -depth - r;
        } else {
            const Vec3 d = p - q;
            const float dist = glm::length(d);
            n = d / dist;
            separation = dist - r;
        }
        if (separation >= offset) return 0;
        out[0] = {shape.center + shape.rotation * point, shape.rotation * n, separation};
        return 1;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) return 0;
        const TriangleMesh& mesh = *shape.mesh;
        const Aabb local = geom::TransformAabb(*shape.toLocal, Aabb::Around(center, r + offset));
        // The nearest triangle decides whether the centre lies inside the closed mesh.
        ContactPoint found[16];
        int count = 0;
        float nearest = 1e30f;
        ContactPoint inside{};
        bool isInside = false;
        for (int t = 0; t < mesh.triangleCount(); ++t) {
            if (!mesh.TriangleBounds(t).Overlaps(local)) continue;
            Vec3 a, b, c;
            mesh.Triangle(t, a, b, c);
            a = Point(*shape.toWorld, a);
            b = Point(*shape.toWorld, b);
            c = Point(*shape.toWorld, c);
            const Vec3 face = glm::cross(b - a, c - a);
            const float faceLength = glm::length(face);
            if (faceLength < 1e-20f) continue;
            const Vec3 faceN = face / faceLength;
            const Vec3 q = geom::ClosestPointOnTriangle(center, a, b, c);
            const Vec3 d = center - q;
            const float dist = glm::length(d);
            const bool behind =
                glm::dot(center - a, faceN) < 0 && geom::PointInTrianglePrism(center, a, b, c);
            if (dist < nearest) {
                nearest = dist;
                isInside = behind;
                inside = {q, faceN, -dist - r};
            }
            if (behind) continue;
            const float separation = dist - r;
            if (separation >= offset || count == 16) continue;
            found[count++] = {q, dist > 1e-7f ? d / dist : faceN, separation};
        }
        if (isInside) {
            out[0] = inside;
            return 1;
        }
        std::sort(found, found + count,
                  [](const ContactPoint& x, const ContactPoint& y) { return x.separation < y.separation; });
        int kept = 0;
        for (int i = 0; i < count && kept < std::min(capacity, kMaxMeshContacts); ++i) {
            bool distinct = true;
            for (int k = 0; k < kept; ++k)
                if (glm::dot(found[i].normal, out[k].normal) > 0.9f) distinct = false;
            if (kept == 0 || (distinct && found[i].separation < 0)) out[kept++] = found[i];
        }
        return kept;
    }
    }
    return 0;
}

bool SweepSphere(Vec3 c0, Vec3 d, float r, const PhysicsWorld::ShapeView& shape, geom::SweepHit& best) {
    bool any = false;
    geom::SweepHit hit;
    switch (shape.kind) {
    case Collider::Shape::Sphere:
        if (geom::SweepSphereSphere(c0, d, r, shape.center, shape.radius, hit) && hit.t < best.t) {
            best = hit;
            any = true;
        }
        break;
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        const Vec3 p = inverse * (c0 - shape.center);
        const Vec3 dl = inverse * d;
        Vec3 corners[8];
        BoxCorners(shape.half, corners);
        for (int i = 0; i < 12; ++i) {
            Vec3 a, b, c;
            BoxTriangle(corners, i, a, b, c);
            if (geom::SweepSphereTriangle(p, dl, r, a, b, c, hit) && hit.t < best.t) {
                best = {hit.t, shape.rotation * hit.normal, shape.center + shape.rotation * hit.point};
                any = true;
            }
        }
        break;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) break;
        Aabb swept = Aabb::Around(c0, r);
        swept.Add(Aabb::Around(c0 + d, r));
        const Aabb local = geom::TransformAabb(*shape.toLocal, swept);
        for (int t = 0; t < shape.mesh->triangleCount(); ++t) {
            if (!shape.mesh->TriangleBounds(t).Overlaps(local)) continue;
            Vec3 a, b, c;
            shape.mesh->Triangle(t, a, b, c);
            if (geom::SweepSphereTriangle(c0, d, r, Point(*shape.toWorld, a), Point(*shape.toWorld, b),
                                          Point(*shape.toWorld, c), hit) &&
                hit.t < best.t) {
                best = hit;
                any = true;
            }
        }
        break;
    }
    }
    return any;
}

bool RayShape(Vec3 origin, Vec3 dir, float maxT, const PhysicsWorld::ShapeView& shape, float& bestT,
              Vec3& normal) {
    float t = 0;
    bool any = false;
    switch (shape.kind) {
    case Collider::Shape::Sphere:
        if (geom::RaySphere(origin, dir, std::min(maxT, bestT), shape.center, shape.radius, t)) {
            bestT = t;
            normal = glm::normalize(origin + dir * t - shape.center);
            any = true;
        }
        break;
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        Vec3 n;
        if (geom::RayLocalBox(inverse * (origin - shape.center), inverse * dir, std::min(maxT, bestT),
                              shape.half, t, n)) {
            bestT = t;
            normal = shape.rotation * n;
            any = true;
        }
        break;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) break;
        Aabb segment;
        segment.Add(origin);
        segment.Add(origin + dir * std::min(maxT, bestT));
        const Aabb local = geom::TransformAabb(*shape.toLocal, segment);
        for (int i = 0; i < shape.mesh->triangleCount(); ++i) {
            if (!shape.mesh->TriangleBounds(i).Overlaps(local)) continue;
            Vec3 a, b, c;
            shape.mesh->Triangle(i, a, b, c);
            a = Point(*shape.toWorld, a);
            b = Point(*shape.toWorld, b);
            c = Point(*shape.toWorld, c);
            if (geom::RayTriangle(origin, dir, std::min(maxT, bestT), a, b, c, t)) {
                bestT = t;
                normal = glm::normalize(glm::cross(b - a, c - a));
                if (glm::dot(normal, dir) > 0) normal = -normal;
                any = true;
            }
        }
        break;
    }
    }
    return any;
}

void Deliver(GameObject& target, void (Component::*callback)(const Collision&), const Collision& collision) {
    // Index loop: a callback may add components to the object.
    for (size_t i = 0; i < target.components().size(); ++i) {
        Component* component = target.components()[i].get();
        if (!component->IsAlive() || !component->enabled()) continue;
        try {
            (component->*callback)(collision);
        } catch (const std::exception& error) {
            Log::Exception(error);
        } catch (...) {
            Log::Exception("unknown exception", "");
        }
        if (!target.IsAlive() || !target.activeInHierarchy()) return;
    }
}

} // namespace

// ---------------------------------------------------------------- registration

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
    collision_.contacts.reserve(16);
    contacts_.reserve(64);
    bodyContacts_.reserve(64);
    candidates_.reserve(256);
    dynamic_.reserve(1024); // debris of broken rings join and leave in play
    bodyVelocities_.reserve(1024);
    current_.reserve(64);
    groups_.reserve(64);
    previous_.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
    // Components can outlive the world while their scene is torn down: forget them here.
    for (Collider* collider : fixed_) collider->link_ = {};
    for (Group& group : groups_)
        for (auto& leaf : group.leaves)
            if (leaf.collider) leaf.collider->link_ = {};
    for (Rigidbody* body : dynamic_) {
        for (Collider* collider : body->link_.colliders) collider->link_ = {};
        body->link_ = {};
    }
    for (const auto& object : scene_.objects())
        for (const auto& component : object->components()) {
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->link_.world == this)
                body->link_ = {};
            if (auto* collider = dynamic_cast<Collider*>(component.get());
                collider && collider->link_.world == this)
                collider->link_ = {};
        }
}

geom::Aabb PhysicsWorld::LocalBounds(const Collider& collider) {
    switch (collider.shape()) {
    case Collider::Shape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        return Aabb::Around(sphere.center(), std::abs(sphere.radius()));
    }
    case Collider::Shape::Box: {
        const auto& box = static_cast<const BoxCollider&>(collider);
        const Vec3 half = glm::abs(box.size()) * 0.5f;
        return {box.center() - half, box.center() + half};
    }
    case Collider::Shape::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(collider);
        return mesh.mesh() ? mesh.mesh()->bounds() : Aabb{};
    }
    }
    return {};
}

void PhysicsWorld::AddCollider(Collider& collider) {
    collider.link_ = {};
    collider.link_.world = this;
    collider.link_.serial = nextSerial_++;
    if (Rigidbody* body = collider.GetComponent<Rigidbody>(); body && body->link_.world == this) {
        collider.link_.body = body;
        body->massDirty_ = true;
    }
    Place(collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (collider.link_.world != this) return;
    if (collider.link_.staticIndex >= 0) RemoveFixed(collider);
    if (Rigidbody* body = collider.link_.body) {
        auto& list = body->link_.colliders;
        list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
    }
    collider.link_ = {};
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    body.link_ = {};
    body.link_.world = this;
    body.link_.serial = nextSerial_++;
    body.link_.colliders.reserve(4); // a part that breaks loose moves its collider here in play
    body.massDirty_ = true;
    if (!body.kinematic_) AttachDynamic(body);
    ReplaceCollidersOf(body, &body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    if (body.link_.world != this) return;
    if (body.link_.dynamicIndex >= 0) DetachDynamic(body);
    ReplaceCollidersOf(body, nullptr);
    body.link_ = {};
}

void PhysicsWorld::BodyTypeChanged(Rigidbody& body) {
    if (body.link_.world != this) return;
    if (body.kinematic_ && body.link_.dynamicIndex >= 0) DetachDynamic(body);
    if (!body.kinematic_ && body.link_.dynamicIndex < 0) AttachDynamic(body);
    ReplaceCollidersOf(body, &body);
}

void PhysicsWorld::ReplaceCollidersOf(Rigidbody& body, Rigidbody* attach) {
    body.link_.colliders.clear();
    if (!body.HasOwner()) return;
    for (const auto& component : body.gameObject().components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (!collider || collider->link_.world != this) continue;
        collider->link_.body = attach;
        Place(*collider);
    }
}

void PhysicsWorld::Place(Collider& collider) {
    Rigidbody* body = collider.link_.body;
    const bool moving = body && body->link_.dynamicIndex >= 0;
    if (moving) {
        if (collider.link_.staticIndex >= 0) RemoveFixed(collider);
        auto& list = body->link_.colliders;
        if (std::find(list.begin(), list.end(), &collider) == list.end()) list.push_back(&collider);
    } else {
        if (body) {
            auto& list = body->link_.colliders;
            list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
        }
        if (collider.link_.staticIndex < 0) AddFixed(collider);
    }
}

void PhysicsWorld::AttachDynamic(Rigidbody& body) {
    body.link_.dynamicIndex = int(dynamic_.size());
    dynamic_.push_back(&body);
    Transform& transform = body.transform();
    body.link_.position = transform.position();
    body.link_.rotation = transform.rotation();
    body.link_.scale = transform.lossyScale();
    body.link_.writtenVersion = transform.version();
}

void PhysicsWorld::DetachDynamic(Rigidbody& body) {
    const int index = body.link_.dynamicIndex;
    dynamic_[size_t(index)] = dynamic_.back();
    dynamic_[size_t(index)]->link_.dynamicIndex = index;
    dynamic_.pop_back();
    body.link_.dynamicIndex = -1;
}

void PhysicsWorld::AddFixed(Collider& collider) {
    collider.link_.staticIndex = int(fixed_.size());
    fixed_.push_back(&collider);
    InsertIntoGroup(collider);
}

void PhysicsWorld::RemoveFixed(Collider& collider) {
    RemoveFromGroup(collider);
    const int index = collider.link_.staticIndex;
    fixed_[size_t(index)] = fixed_.back();
    fixed_[size_t(index)]->link_.staticIndex = index;
    fixed_.pop_back();
    collider.link_.staticIndex = -1;
}

void PhysicsWorld::InsertIntoGroup(Collider& collider) {
    Transform& transform = collider.transform();
    Transform& root = transform.root();
    int slot = -1, freeSlot = -1;
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].live > 0 && groups_[i].root == &root && groups_[i].rootId == root.Id()) slot = int(i);
        if (groups_[i].live == 0 && freeSlot < 0) freeSlot = int(i);
    }
    if (slot < 0) {
        if (freeSlot < 0) {
            freeSlot = int(groups_.size());
            Group& added = groups_.emplace_back();
            // A group made in play (a body turned kinematic, a part parked elsewhere) starts
            // with room for a few colliders so that it does not grow on the heap then.
            added.leaves.reserve(16);
            added.order.reserve(16);
            added.nodes.reserve(32);
        }
        slot = freeSlot;
        Group& fresh = groups_[size_t(slot)];
        for (auto& leaf : fresh.leaves)
            if (leaf.collider) leaf.collider->link_.group = -1;
        fresh.leaves.clear();
        fresh.nodes.clear();
        fresh.order.clear();
        fresh.built = fresh.dead = 0;
        fresh.root = &root;
        fresh.rootId = root.Id();
        fresh.rootVersion = root.version();
        fresh.toLocal = glm::inverse(root.LocalToWorldMatrix());
    }
    Group& group = groups_[size_t(slot)];
    const Mat4 relative = group.toLocal * transform.LocalToWorldMatrix();
    collider.link_.group = slot;
    collider.link_.leaf = int(group.leaves.size());
    collider.link_.seenVersion = transform.version();
    collider.link_.relativeVersion = transform.version() - root.version();
    collider.link_.seenShape = collider.shapeVersion_;
    group.leaves.push_back({&collider, geom::TransformAabb(relative, LocalBounds(collider)), -1});
    ++group.live;
}

void PhysicsWorld::RemoveFromGroup(Collider& collider) {
    if (collider.link_.group < 0) return;
    Group& group = groups_[size_t(collider.link_.group)];
    group.leaves[size_t(collider.link_.leaf)].collider = nullptr;
    --group.live;
    ++group.dead;
    collider.link_.group = collider.link_.leaf = -1;
}

// ---------------------------------------------------------------- broad phase

namespace {

int BuildNodes(PhysicsWorld::Group& group, int first, int count, int parent) {
    const int index = int(group.nodes.size());
    group.nodes.emplace_back();
    Aabb box, centers;
    for (int i = first; i < first + count; ++i) {
        const Aabb& leafBox = group.leaves[size_t(group.order[size_t(i)])].box;
        box.Add(leafBox);
        centers.Add(leafBox.Center());
    }
    group.nodes[size_t(index)].box = box;
    group.nodes[size_t(index)].parent = parent;
    if (count <= 4) {
        group.nodes[size_t(index)].first = first;
        group.nodes[size_t(index)].count = count;
        for (int i = first; i < first + count; ++i) group.leaves[size_t(group.order[size_t(i)])].node = index;
        return index;
    }
    const Vec3 spread = centers.max - centers.min;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const int half = count / 2;
    auto begin = group.order.begin() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int a, int b) {
        const float ca = group.leaves[size_t(a)].box.Center()[axis],
                    cb = group.leaves[size_t(b)].box.Center()[axis];
        return ca < cb || (ca == cb && a < b);
    });
    const int left = BuildNodes(group, first, half, index);
    const int right = BuildNodes(group, first + half, count - half, index);
    group.nodes[size_t(index)].left = left;
    group.nodes[size_t(index)].right = right;
    return index;
}

} // namespace

void PhysicsWorld::Rebuild(Group& group) {
    size_t kept = 0;
    for (size_t i = 0; i < group.leaves.size(); ++i) {
        if (!group.leaves[i].collider) continue;
        group.leaves[kept] = group.leaves[i];
        group.leaves[kept].collider->link_.leaf = int(kept);
        ++kept;
    }
    group.leaves.resize(kept);
    group.order.resize(kept);
    for (size_t i = 0; i < kept; ++i) group.order[i] = int(i);
    group.nodes.clear();
    if (kept > 0) BuildNodes(group, 0, int(kept), -1);
    group.built = int(kept);
    group.dead = 0;
}

void PhysicsWorld::SyncFixed() {
    for (Group& group : groups_) {
        if (group.live == 0) continue;
        if (group.root->version() != group.rootVersion) {
            group.rootVersion = group.root->version();
            group.toLocal = glm::inverse(group.root->LocalToWorldMatrix());
        }
    }
    for (size_t i = 0; i < fixed_.size(); ++i) {
        Collider& collider = *fixed_[i];
        Transform& transform = collider.transform();
        auto& link = collider.link_;
        if (transform.version() == link.seenVersion && collider.shapeVersion_ == link.seenShape) continue;
        link.seenVersion = transform.version();
        Transform& root = transform.root();
        Group& group = groups_[size_t(link.group)];
        if (&root != group.root) {
            RemoveFromGroup(collider);
            InsertIntoGroup(collider);
            continue;
        }
        const uint64_t relative = transform.version() - root.version();
        if (relative == link.relativeVersion && collider.shapeVersion_ == link.seenShape) continue;
        link.relativeVersion = relative;
        link.seenShape = collider.shapeVersion_;
        // Moved within its root: refit the leaf and widen the nodes above it.
        auto& leaf = group.leaves[size_t(link.leaf)];
        leaf.box = geom::TransformAabb(group.toLocal * transform.LocalToWorldMatrix(), LocalBounds(collider));
        if (link.leaf < group.built)
            for (int node = leaf.node; node >= 0; node = group.nodes[size_t(node)].parent) {
                if (group.nodes[size_t(node)].box.Contains(leaf.box)) break;
                group.nodes[size_t(node)].box.Add(leaf.box);
            }
    }
    for (Group& group : groups_) {
        const int pending = int(group.leaves.size()) - group.built;
        if (group.live > 0 && (pending > 8 + group.built / 8 || group.dead > 8 + group.built / 4))
            Rebuild(group);
    }
}

void PhysicsWorld::QueryFixed(const Aabb& worldBox, std::vector<Collider*>& out) {
    out.clear();
    for (Group& group : groups_) {
        if (group.live == 0) continue;
        const Aabb box = geom::TransformAabb(group.toLocal, worldBox);
        if (!group.nodes.empty()) {
            int stack[64];
            int top = 0;
            stack[top++] = 0;
            while (top > 0) {
                const auto& node = group.nodes[size_t(stack[--top])];
                if (!node.box.Overlaps(box)) continue;
                if (node.count > 0) {
                    for (int i = node.first; i < node.first + node.count; ++i) {
                        const auto& leaf = group.leaves[size_t(group.order[size_t(i)])];
                        if (leaf.collider && leaf.box.Overlaps(box)) out.push_back(leaf.collider);
                    }
                } else if (top + 2 <= 64) {
                    stack[top++] = node.right;
                    stack[top++] = node.left;
                }
            }
        }
        for (size_t i = size_t(group.built); i < group.leaves.size(); ++i)
            if (group.leaves[i].collider && group.leaves[i].box.Overlaps(box))
                out.push_back(group.leaves[i].collider);
    }
}

PhysicsWorld::ShapeView PhysicsWorld::FixedShape(Collider& collider) {
    auto& link = collider.link_;
    Transform& transform = collider.transform();
    if (link.poseVersion != transform.version() || link.poseShape != collider.shapeVersion_) {
        link.poseVersion = transform.version();
        link.poseShape = collider.shapeVersion_;
        link.position = transform.position();
        link.rotation = transform.rotation();
        link.scale = transform.lossyScale();
        link.toWorld = transform.LocalToWorldMatrix();
        link.toLocal = glm::inverse(link.toWorld);
    }
    ShapeView view;
    view.kind = collider.shape();
    view.rotation = link.rotation;
    view.toWorld = &link.toWorld;
    view.toLocal = &link.toLocal;
    switch (collider.shape()) {
    case Collider::Shape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        view.center = Point(link.toWorld, sphere.center());
        view.radius = std::abs(sphere.radius()) * MaxAbs(link.scale);
        break;
    }
    case Collider::Shape::Box: {
        const auto& box = static_cast<const BoxCollider&>(collider);
        view.center = Point(link.toWorld, box.center());
        view.half = glm::abs(box.size() * link.scale) * 0.5f;
        break;
    }
    case Collider::Shape::Mesh:
        view.mesh = static_cast<const MeshCollider&>(collider).mesh().get();
        break;
    }
    return view;
}

PhysicsWorld::ShapeView PhysicsWorld::BodyShape(const Collider& collider, const Rigidbody& body) const {
    ShapeView view;
    view.kind = collider.shape();
    view.rotation = body.link_.rotation;
    const Vec3 scale = body.link_.scale;
    if (collider.shape() == Collider::Shape::Sphere) {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        view.center = body.link_.position + body.link_.rotation * (scale * sphere.center());
        view.radius = std::abs(sphere.radius()) * MaxAbs(scale);
    } else if (collider.shape() == Collider::Shape::Box) {
        const auto& box = static_cast<const BoxCollider&>(collider);
        view.center = body.link_.position + body.link_.rotation * (scale * box.center());
        view.half = glm::abs(box.size() * scale) * 0.5f;
    }
    return view;
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Step(float dt, const PhysicsSettings& settings) {
    if (stepping_ || dt <= 0) return;
    stepping_ = true;
    SyncFixed();
    stats_ = {};
    stats_.fixedColliders = int(fixed_.size());
    stats_.dynamicBodies = int(dynamic_.size());
    current_.clear();
    contacts_.clear();

    bodyVelocities_.resize(dynamic_.size());
    for (size_t i = 0; i < dynamic_.size(); ++i) {
        Rigidbody& body = *dynamic_[i];
        Transform& transform = body.transform();
        if (transform.version() != body.link_.writtenVersion) { // moved by hand since the last step
            body.link_.position = transform.position();
            body.link_.rotation = transform.rotation();
            body.link_.scale = transform.lossyScale();
        }
        IntegrateVelocity(body, dt, settings.gravity);
        bodyVelocities_[i] = body.velocity_;
    }
    for (size_t i = 0; i < dynamic_.size(); ++i) {
        Rigidbody& body = *dynamic_[i];
        bodyContacts_.clear();
        Move(body, dt, settings.contactOffset);
        ResolveFixedContacts(body, settings.contactOffset, std::max(1, settings.solverIterations));
        RecordPairs(body, bodyVelocities_[i]);
    }
    ResolveBodyPairs(settings.contactOffset, std::max(1, settings.solverIterations));
    for (Rigidbody* body : dynamic_) {
        Transform& transform = body->transform();
        transform.SetPositionAndRotation(body->link_.position, body->link_.rotation);
        body->link_.writtenVersion = transform.version();
    }
    stats_.contactPairs = int(current_.size());
    Dispatch();
    stepping_ = false;
}

void PhysicsWorld::IntegrateVelocity(Rigidbody& body, float dt, Vec3 gravity) {
    const float inverseMass = 1.0f / body.mass_;
    Vec3 v = body.velocity_;
    v += (body.force_ * inverseMass + body.acceleration_) * dt + body.impulse_ * inverseMass +
         body.velocityChange_;
    if (body.useGravity_) v += gravity * dt;
    Vec3 w = body.angularVelocity_;
    w += body.InverseInertiaWorld(body.torque_ * dt + body.angularImpulse_, body.link_.rotation) +
         body.angularAcceleration_ * dt + body.angularVelocityChange_;
    body.force_ = body.acceleration_ = body.impulse_ = body.velocityChange_ = Vec3(0);
    body.torque_ = body.angularAcceleration_ = body.angularImpulse_ = body.angularVelocityChange_ = Vec3(0);
    v *= std::max(0.0f, 1.0f - body.linearDamping_ * dt);
    w *= std::max(0.0f, 1.0f - body.angularDamping_ * dt);
    body.velocity_ = MaskLinear(v, body.constraints_);
    body.angularVelocity_ = MaskAngular(w, body.constraints_);
}

void PhysicsWorld::Move(Rigidbody& body, float dt, float offset) {
    const Vec3 comLocal = body.link_.scale * body.centerOfMass();
    const Vec3 startCom = body.link_.position + body.link_.rotation * comLocal;
    Vec3 displacement = body.velocity_ * dt;

    const SphereCollider* sphere = nullptr;
    for (Collider* collider : body.link_.colliders)
        if (collider->IsAlive() && collider->shape() == Collider::Shape::Sphere) {
            sphere = static_cast<const SphereCollider*>(collider);
            break;
        }
    if (sphere) {
        // Swept sphere: stop at the first surface, keep the motion along it, try again.
        const ShapeView view = BodyShape(*sphere, body);
        Vec3 center = view.center;
        Vec3 remaining = displacement;
        for (int pass = 0; pass < 4; ++pass) {
            const float length = glm::length(remaining);
            if (length < 1e-9f) break;
            Aabb swept = Aabb::Around(center, view.radius + offset);
            swept.Add(Aabb::Around(center + remaining, view.radius + offset));
            QueryFixed(swept, candidates_);
            geom::SweepHit best;
            best.t = 2.0f;
            Collider* hitCollider = nullptr;
            for (Collider* other : candidates_) {
                if (!other->IsAlive() || other->link_.body == &body) continue;
                ++stats_.narrowTests;
                if (SweepSphere(center, remaining, view.radius, FixedShape(*other), best))
                    hitCollider = other;
            }
            if (!hitCollider || best.t > 1.0f) {
                center += remaining;
                break;
            }
            const float t = std::max(0.0f, best.t - kSkin / length);
            center += remaining * t;
            bodyContacts_.push_back({hitCollider, nullptr, {best.point, best.normal, 0.0f}, false, 0.0f});
            const float vn = glm::dot(body.velocity_, best.normal);
            if (vn < 0) body.velocity_ -= best.normal * vn;
            remaining *= (1.0f - t);
            const float dn = glm::dot(remaining, best.normal);
            if (dn < 0) remaining -= best.normal * dn;
            remaining = MaskLinear(remaining, body.constraints_);
        }
        displacement = center - view.center;
    }
    const Vec3 w = body.angularVelocity_;
    Quat rotation = body.link_.rotation;
    if (glm::dot(w, w) > 0) {
        const Quat spin(0.0f, w.x, w.y, w.z);
        const Quat delta = spin * rotation;
        rotation = glm::normalize(Quat(rotation.w + 0.5f * dt * delta.w, rotation.x + 0.5f * dt * delta.x,
                                       rotation.y + 0.5f * dt * delta.y, rotation.z + 0.5f * dt * delta.z));
    }
    const Vec3 com = startCom + displacement;
    body.link_.rotation = rotation;
    body.link_.position = com - rotation * comLocal;
}

void PhysicsWorld::ResolveFixedContacts(Rigidbody& body, float offset, int iterations) {
    const size_t firstSolved = bodyContacts_.size();
    ContactPoint found[kMaxMeshContacts * 2];
    for (Collider* own : body.link_.colliders) {
        if (!own->IsAlive() || own->shape() == Collider::Shape::Mesh) continue;
        const ShapeView mine = BodyShape(*own, body);
        Vec3 corners[8];
        int points = 1;
        float radius = mine.radius;
        if (own->shape() == Collider::Shape::Sphere) {
            corners[0] = mine.center;
        } else {
            BoxCorners(mine.half, corners);
            for (Vec3& corner : corners) corner = mine.center + mine.rotation * corner;
            points = 8;
            radius = 0;
        }
        Aabb box;
        if (own->shape() == Collider::Shape::Sphere) {
            box = Aabb::Around(mine.center, radius + offset);
        } else {
            for (int i = 0; i < 8; ++i) box.Add(corners[i]);
            box.min -= Vec3(offset);
            box.max += Vec3(offset);
        }
        QueryFixed(box, candidates_);
        for (Collider* other : candidates_) {
            if (!other->IsAlive() || other->link_.body == &body) continue;
            ++stats_.narrowTests;
            const ShapeView view = FixedShape(*other);
            for (int p = 0; p < points; ++p) {
                const int count = SphereContacts(corners[p], radius, offset, view, found, kMaxMeshContacts);
                for (int k = 0; k < count; ++k)
                    bodyContacts_.push_back({other, nullptr, found[k], true, 0.0f});
            }
        }
    }
    if (bodyContacts_.size() == firstSolved) return;

    // Push out of the fixed geometry, then remove the approaching velocity at each contact.
    const float inverseMass = 1.0f / body.mass_;
    Vec3 shift{0};
    for (int pass = 0; pass < iterations; ++pass)
        for (size_t i = firstSolved; i < bodyContacts_.size(); ++i) {
            const ContactPoint& c = bodyContacts_[i].contact;
            const float separation = c.separation + glm::dot(shift, c.normal);
            if (separation < 0) shift += MaskLinear(c.normal * -separation, body.constraints_);
        }
    body.link_.position += shift;
    const Vec3 com = body.link_.position + body.link_.rotation * (body.link_.scale * body.centerOfMass());
    for (int pass = 0; pass < iterations; ++pass)
        for (size_t i = firstSolved; i < bodyContacts_.size(); ++i) {
            BodyContact& entry = bodyContacts_[i];
            const Vec3 n = entry.contact.normal;
            const Vec3 r = entry.contact.point - com;
            const Vec3 velocity = body.velocity_ + glm::cross(body.angularVelocity_, r);
            const float vn = glm::dot(velocity, n);
            const Vec3 angular = body.InverseInertiaWorld(glm::cross(r, n), body.link_.rotation);
            const float k = inverseMass + glm::dot(glm::cross(angular, r), n);
            if (k <= 0) continue;
            const float total = std::max(entry.accumulated - vn / k, 0.0f);
            const float impulse = total - entry.accumulated;
            entry.accumulated = total;
            body.velocity_ = MaskLinear(body.velocity_ + n * (impulse * inverseMass), body.constraints_);
            body.angularVelocity_ = MaskAngular(body.angularVelocity_ + angular * impulse, body.constraints_);
        }
}

void PhysicsWorld::RecordPairs(Rigidbody& body, Vec3 velocityBefore) {
    if (bodyContacts_.empty() || !body.HasOwner()) return;
    // A stable insertion sort: the list is short, and std::stable_sort would take a heap buffer.
    for (size_t i = 1; i < bodyContacts_.size(); ++i)
        for (size_t j = i;
             j > 0 && bodyContacts_[j].other->link_.serial < bodyContacts_[j - 1].other->link_.serial; --j)
            std::swap(bodyContacts_[j], bodyContacts_[j - 1]);
    for (size_t i = 0; i < bodyContacts_.size();) {
        Collider* other = bodyContacts_[i].other;
        Pair pair{body.link_.serial,
                  other->link_.serial,
                  Ref<GameObject>(&body.gameObject()),
                  Ref<GameObject>(&other->gameObject()),
                  Ref<Collider>(other),
                  Ref<Rigidbody>(other->link_.body),
                  velocityBefore,
                  int(contacts_.size()),
                  0};
        for (; i < bodyContacts_.size() && bodyContacts_[i].other == other; ++i) {
            const ContactPoint& c = bodyContacts_[i].contact;
            bool duplicate = false;
            for (int k = pair.firstContact; k < int(contacts_.size()); ++k)
                if (glm::dot(contacts_[size_t(k)].point - c.point, contacts_[size_t(k)].point - c.point) <
                    1e-6f)
                    duplicate = true;
            if (!duplicate) contacts_.push_back(c);
        }
        pair.contactCount = int(contacts_.size()) - pair.firstContact;
        current_.push_back(pair);
    }
}

void PhysicsWorld::ResolveBodyPairs(float offset, int iterations) {
    // Dynamic against dynamic: spheres and box corners, both ways.
    for (size_t i = 0; i < dynamic_.size(); ++i) {
        Rigidbody& a = *dynamic_[i];
        if (a.link_.colliders.empty()) continue;
        for (size_t j = i + 1; j < dynamic_.size(); ++j) {
            Rigidbody& b = *dynamic_[j];
            if (b.link_.colliders.empty()) continue;
            for (Collider* ca : a.link_.colliders)
                for (Collider* cb : b.link_.colliders) {
                    if (!ca->IsAlive() || !cb->IsAlive() || ca->shape() == Collider::Shape::Mesh ||
                        cb->shape() == Collider::Shape::Mesh)
                        continue;
                    const ShapeView va = BodyShape(*ca, a), vb = BodyShape(*cb, b);
                    const float reachA =
                        ca->shape() == Collider::Shape::Sphere ? va.radius : glm::length(va.half);
                    const float reachB =
                        cb->shape() == Collider::Shape::Sphere ? vb.radius : glm::length(vb.half);
                    if (glm::length(va.center - vb.center) > reachA + reachB + offset) continue;
                    ++stats_.narrowTests;
                    // Contacts on b's surface, normals towards a.
                    ContactPoint found[16];
                    int count = 0;
                    auto collect = [&](const ShapeView& from, Collider::Shape kind, const ShapeView& onto,
                                       bool flip) {
                        Vec3 corners[8];
                        int points = 1;
                        float radius = from.radius;
                        if (kind == Collider::Shape::Sphere) {
                            corners[0] = from.center;
                        } else {
                            BoxCorners(from.half, corners);
                            for (Vec3& corner : corners) corner = from.center + from.rotation * corner;
                            points = 8;
                            radius = 0;
                        }
                        for (int p = 0; p < points && count < 16; ++p) {
                            ContactPoint c;
                            if (SphereContacts(corners[p], radius, offset, onto, &c, 1) == 1) {
                                if (flip) {
                                    c.point = corners[p] - c.normal * radius;
                                    c.normal = -c.normal;
                                }
                                found[count++] = c;
                            }
                        }
                    };
                    collect(va, ca->shape(), vb, false);
                    if (cb->shape() == Collider::Shape::Box || ca->shape() == Collider::Shape::Sphere) {
                        if (!(ca->shape() == Collider::Shape::Sphere &&
                              cb->shape() == Collider::Shape::Sphere))
                            collect(vb, cb->shape(), va, true);
                    }
                    if (count == 0) continue;
                    const Vec3 va0 = a.velocity_, vb0 = b.velocity_;
                    const float ima = 1.0f / a.mass_, imb = 1.0f / b.mass_;
                    float accumulated[16] = {};
                    for (int k = 0; k < count; ++k)
                        if (found[k].separation < 0) {
                            const Vec3 push = found[k].normal * -found[k].separation;
                            a.link_.position += MaskLinear(push * (ima / (ima + imb)), a.constraints_);
                            b.link_.position -= MaskLinear(push * (imb / (ima + imb)), b.constraints_);
                        }
                    const Vec3 comA =
                        a.link_.position + a.link_.rotation * (a.link_.scale * a.centerOfMass());
                    const Vec3 comB =
                        b.link_.position + b.link_.rotation * (b.link_.scale * b.centerOfMass());
                    for (int pass = 0; pass < iterations; ++pass)
                        for (int k = 0; k < count; ++k) {
                            const Vec3 n = found[k].normal;
                            const Vec3 ra = found[k].point - comA, rb = found[k].point - comB;
                            const Vec3 relative = a.velocity_ + glm::cross(a.angularVelocity_, ra) -
                                                  b.velocity_ - glm::cross(b.angularVelocity_, rb);
                            const float vn = glm::dot(relative, n);
                            const Vec3 angA = a.InverseInertiaWorld(glm::cross(ra, n), a.link_.rotation);
                            const Vec3 angB = b.InverseInertiaWorld(glm::cross(rb, n), b.link_.rotation);
                            const float kk =
                                ima + imb + glm::dot(glm::cross(angA, ra) + glm::cross(angB, rb), n);
                            if (kk <= 0) continue;
                            const float total = std::max(accumulated[k] - vn / kk, 0.0f);
                            const float impulse = total - accumulated[k];
                            accumulated[k] = total;
                            a.velocity_ = MaskLinear(a.velocity_ + n * (impulse * ima), a.constraints_);
                            a.angularVelocity_ =
                                MaskAngular(a.angularVelocity_ + angA * impulse, a.constraints_);
                            b.velocity_ = MaskLinear(b.velocity_ - n * (impulse * imb), b.constraints_);
                            b.angularVelocity_ =
                                MaskAngular(b.angularVelocity_ - angB * impulse, b.constraints_);
                        }
                    const int first = int(contacts_.size());
                    for (int k = 0; k < count; ++k) contacts_.push_back(found[k]);
                    current_.push_back({a.link_.serial, cb->link_.serial, Ref<GameObject>(&a.gameObject()),
                                        Ref<GameObject>(&cb->gameObject()), Ref<Collider>(cb),
                                        Ref<Rigidbody>(&b), va0 - vb0, first, count});
                    // The other body sees the same contacts from its side.
                    const int mirrored = int(contacts_.size());
                    for (int k = 0; k < count; ++k)
                        contacts_.push_back({found[k].point, -found[k].normal, found[k].separation});
                    current_.push_back({b.link_.serial, ca->link_.serial, Ref<GameObject>(&b.gameObject()),
                                        Ref<GameObject>(&ca->gameObject()), Ref<Collider>(ca),
                                        Ref<Rigidbody>(&a), vb0 - va0, mirrored, count});
                }
        }
    }
}

void PhysicsWorld::Dispatch() {
    const auto byKey = [](const Pair& a, const Pair& b) {
        return a.selfKey < b.selfKey || (a.selfKey == b.selfKey && a.otherKey < b.otherKey);
    };
    std::sort(current_.begin(), current_.end(), byKey);
    // Several colliders of one body can touch the same collider: keep one pair.
    current_.erase(std::unique(current_.begin(), current_.end(),
                               [](const Pair& a, const Pair& b) {
                                   return a.selfKey == b.selfKey && a.otherKey == b.otherKey;
                               }),
                   current_.end());
    auto send = [&](const Pair& pair, void (Component::*callback)(const Collision&), bool withContacts) {
        GameObject* self = pair.self.Get();
        if (!self || !self->activeInHierarchy()) return;
        collision_.gameObject = pair.other;
        collision_.collider = pair.otherCollider;
        collision_.rigidbody = pair.otherBody;
        collision_.relativeVelocity = withContacts ? pair.relativeVelocity : Vec3(0);
        collision_.contacts.clear();
        if (withContacts)
            collision_.contacts.insert(collision_.contacts.end(), contacts_.begin() + pair.firstContact,
                                       contacts_.begin() + pair.firstContact + pair.contactCount);
        Deliver(*self, callback, collision_);
    };
    size_t i = 0, j = 0;
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && byKey(current_[i], previous_[j]))) {
            send(current_[i++], &Component::OnCollisionEnter, true);
        } else if (i == current_.size() || byKey(previous_[j], current_[i])) {
            send(previous_[j++], &Component::OnCollisionExit, false);
        } else {
            send(current_[i++], &Component::OnCollisionStay, true);
            ++j;
        }
    }
    std::swap(previous_, current_);
    current_.clear();
    collision_.gameObject = nullptr;
    collision_.collider = nullptr;
    collision_.rigidbody = nullptr;
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    const float length = glm::length(direction);
    if (length < 1e-12f || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / length;
    const float maxT = std::min(maxDistance, 1e7f);
    SyncFixed();
    float best = maxT;
    Vec3 normal{0};
    Collider* hitCollider = nullptr;
    auto test = [&](Collider& collider, const ShapeView& view) {
        if (RayShape(origin, dir, maxT, view, best, normal)) {
            hitCollider = &collider;
            hit.normal = normal;
        }
    };
    for (Group& group : groups_) {
        if (group.live == 0) continue;
        const Vec3 o = Point(group.toLocal, origin);
        const Vec3 d = Vec3(group.toLocal * Vec4(dir, 0.0f));
        auto visitLeaf = [&](const Group::Leaf& leaf) {
            if (leaf.collider && leaf.collider->IsAlive() && geom::RayHitsAabb(o, d, best, leaf.box))
                test(*leaf.collider, FixedShape(*leaf.collider));
        };
        if (!group.nodes.empty()) {
            int stack[64];
            int top = 0;
            stack[top++] = 0;
            while (top > 0) {
                const auto& node = group.nodes[size_t(stack[--top])];
                if (!geom::RayHitsAabb(o, d, best, node.box)) continue;
                if (node.count > 0) {
                    for (int k = node.first; k < node.first + node.count; ++k)
                        visitLeaf(group.leaves[size_t(group.order[size_t(k)])]);
                } else if (top + 2 <= 64) {
                    stack[top++] = node.right;
                    stack[top++] = node.left;
                }
            }
        }
        for (size_t k = size_t(group.built); k < group.leaves.size(); ++k) visitLeaf(group.leaves[k]);
    }
    for (Rigidbody* body : dynamic_)
        for (Collider* collider : body->link_.colliders)
            if (collider->IsAlive() && collider->shape() != Collider::Shape::Mesh)
                test(*collider, BodyShape(*collider, *body));
    if (!hitCollider) return false;
    hit.collider = hitCollider;
    hit.gameObject = &hitCollider->gameObject();
    hit.rigidbody = hitCollider->link_.body;
    hit.distance = best;
    hit.point = origin + dir * best;
    return true;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit) {
    const float length = glm::length(direction);
    if (length < 1e-12f || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / length;
    const float reach = std::min(maxDistance, 1e5f);
    const Vec3 d = dir * reach;
    SyncFixed();
    Aabb swept = Aabb::Around(origin, radius);
    swept.Add(Aabb::Around(origin + d, radius));
    QueryFixed(swept, candidates_);
    geom::SweepHit best;
    best.t = 2.0f;
    Collider* hitCollider = nullptr;
    for (Collider* collider : candidates_)
        if (collider->IsAlive() && SweepSphere(origin, d, radius, FixedShape(*collider), best))
            hitCollider = collider;
    for (Rigidbody* body : dynamic_)
        for (Collider* collider : body->link_.colliders)
            if (collider->IsAlive() && collider->shape() != Collider::Shape::Mesh &&
                SweepSphere(origin, d, radius, BodyShape(*collider, *body), best))
                hitCollider = collider;
    if (!hitCollider || best.t > 1.0f) return false;
    hit.collider = hitCollider;
    hit.gameObject = &hitCollider->gameObject();
    hit.rigidbody = hitCollider->link_.body;
    hit.distance = best.t * reach;
    hit.point = best.point;
    hit.normal = best.normal;
    return true;
}

} // namespace rf
