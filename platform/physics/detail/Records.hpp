#pragma once
// The world's tables: one record per registered collider and per registered body, at the
// index the component holds in its PhysicsSlot. Everything the world remembers about a
// component between steps lives here, not in the component.
#include "platform/core/Math.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace rf {
class Collider;
class Component;
class Rigidbody;
class Transform;
} // namespace rf

namespace rf::physics {

// The records of the colliders moving with a dynamic body, in attach order. A body has one or
// two (a part, the ball): up to four live in the record itself, so that registering thousands
// of bodies, and a part breaking loose in play, take nothing from the heap; more move to a list.
class BodyColliders {
public:
    const int* begin() const { return spilled_ ? spill_.data() : inline_; }
    const int* end() const { return begin() + count_; }
    bool empty() const { return count_ == 0; }
    bool Contains(int record) const {
        for (int own : *this)
            if (own == record) return true;
        return false;
    }
    void Add(int record) {
        if (!spilled_ && count_ == kInline) {
            spill_.assign(inline_, inline_ + kInline);
            spilled_ = true;
        }
        if (spilled_)
            spill_.push_back(record);
        else
            inline_[count_] = record;
        ++count_;
    }
    // Every entry of this record, keeping the others in order.
    void Remove(int record) {
        int* held = spilled_ ? spill_.data() : inline_;
        int kept = 0;
        for (int i = 0; i < count_; ++i)
            if (held[i] != record) held[kept++] = held[i];
        count_ = kept;
        if (spilled_) spill_.resize(size_t(kept));
    }
    void Clear() {
        count_ = 0;
        spilled_ = false;
        spill_.clear();
    }

private:
    static constexpr int kInline = 4;
    int inline_[kInline] = {};
    int count_ = 0;
    bool spilled_ = false;
    std::vector<int> spill_; // all of them, once there were more than kInline
};

// Which component types are colliders and which bodies, learnt as the walks over objects'
// components meet them: a component's exact type decides what a cast would answer, so each type
// is cast once, and a body or collider joining among thousands of parts reads one byte per
// component instead.
class ColliderTypes {
public:
    enum Kind : uint8_t { kUnknown = 0, kOther = 1, kCollider = 2, kBody = 3 };
    Kind KindOf(Component* component);
    Collider* Cast(Component* component);

private:
    static Kind Learn(Component* component);
    static constexpr uint32_t kTypes = 256; // types numbered past this are cast every time
    Kind known_[kTypes] = {};
};

// Each record type has a constructor of its own, even though every member has its default
// beside it: a table made a record by value-initialising it, which zeroes the whole record
// before writing those defaults, and a load makes thousands.
struct ColliderRecord {
    ColliderRecord() {}

    Collider* collider = nullptr; // null while the record is free
    int body = -1;                // record of the registered body on the collider's object, or -1
    uint64_t serial = 0;          // registration order: the deterministic ordering key of contacts
    uint32_t shapeVersion = 0;    // grows with every shape change while registered

    // A fixed collider's place in the fixed list and in the index.
    int fixedIndex = -1;
    int group = -1;
    int leaf = -1;

    // A fixed collider's world pose, kept until its transform or shape changes.
    uint64_t poseVersion = 0;
    uint32_t poseShape = ~0u;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    Mat4 toWorld{1};
    Mat4 toLocal{1};
};

struct BodyRecord {
    BodyRecord() {}

    Rigidbody* body = nullptr; // null while the record is free
    Transform* transform = nullptr;
    uint64_t serial = 0;
    int dynamicIndex = -1;       // place in the dynamic list, or -1 while kinematic
    uint64_t writtenVersion = 0; // transform version right after the world last wrote the pose
    // The pose the solver works on, read from the transform and written back after the step.
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    BodyColliders colliders; // the colliders moving with the body, while it is dynamic
    // Registered colliders of its object, each with this record as its body once the body's own
    // registration has gathered them: none, and there is nothing to hand over or let go.
    int attached = 0;
};

// Records at stable indices. A freed record is reused by the next registration and keeps the
// storage it grew, so registrations in play do not reach the heap once the table is warm.
template <class Record>
class RecordTable {
public:
    void Reserve(size_t count) {
        records_.reserve(count);
        free_.reserve(count);
    }
    int Allocate() {
        if (free_.empty()) {
            records_.emplace_back();
            return int(records_.size()) - 1;
        }
        const int index = free_.back();
        free_.pop_back();
        return index;
    }
    void Free(int index) {
        Clear(records_[size_t(index)]);
        free_.push_back(index);
    }
    Record& operator[](int index) { return records_[size_t(index)]; }
    const Record& operator[](int index) const { return records_[size_t(index)]; }
    std::vector<Record>& all() { return records_; }
    // No records, as in a new table, keeping the room: the next registrations take indices
    // from 0 up again, as they would in a new table.
    void Clear() {
        records_.clear();
        free_.clear();
    }

private:
    static void Clear(ColliderRecord& record) { record = {}; }
    static void Clear(BodyRecord& record) {
        BodyColliders colliders = std::move(record.colliders);
        colliders.Clear();
        record = {};
        record.colliders = std::move(colliders);
    }

    std::vector<Record> records_;
    std::vector<int> free_;
};

} // namespace rf::physics
