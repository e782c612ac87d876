#include "platform/core/Object.hpp"

namespace rf {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// Slot 0 stays unused so that a zero id is the null handle. Objects live on the frame thread.
struct Registry {
    std::vector<Slot> slots{1};
    std::vector<uint32_t> freeList;

    ObjectId Acquire(Object* object) {
        uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
        }
        slots[index].object = object;
        return {index, slots[index].generation};
    }

    void Release(ObjectId id) {
        if (id.index == 0 || id.index >= slots.size()) return;
        Slot& slot = slots[id.index];
        if (slot.generation != id.generation) return;
        slot.object = nullptr;
        ++slot.generation;
        freeList.push_back(id.index);
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

Object::Object() : id_(TheRegistry().Acquire(this)) {}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    Kill();
}

void Object::Kill() {
    if (!alive_) return;
    alive_ = false;
    TheRegistry().Release(id_);
}

Object* Object::Resolve(ObjectId id) {
    Registry& registry = TheRegistry();
    if (id.index == 0 || id.index >= registry.slots.size()) return nullptr;
    const Slot& slot = registry.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

} // namespace rf
