#include "platform/core/Object.hpp"

#include "platform/core/SlotTable.hpp"

#include <atomic>

namespace rf {

uint32_t NextInstanceSerial() {
    static std::atomic<uint32_t> next{1}; // 0 stamps the null handle
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// One count for every engine of the process: a generation is never given out twice (until the
// count wraps, after four billion objects), so a handle can only ever reach its own object.
uint32_t NextGeneration() {
    static std::atomic<uint32_t> next{1};
    uint32_t generation = next.fetch_add(1, std::memory_order_relaxed);
    while (generation == 0) generation = next.fetch_add(1, std::memory_order_relaxed);
    return generation;
}
} // namespace

ObjectTable::~ObjectTable() {
    // Objects that outlive the table (none should) must not reach back into it.
    for (Slot& slot : slots_)
        if (slot.object) slot.object->table_ = nullptr;
}

void ObjectTable::Register(Object& object) {
    if (object.table_ || !object.alive_) return;
    const uint32_t index = TakeSlot(slots_, free_);
    Slot& slot = slots_[index];
    slot.object = &object;
    slot.generation = NextGeneration();
    object.table_ = this;
    object.id_ = {index, slot.generation};
}

void ObjectTable::Release(ObjectId id) {
    if (id.index == 0 || id.index >= slots_.size()) return;
    Slot& slot = slots_[id.index];
    if (slot.generation != id.generation) return;
    slot.object = nullptr;
    slot.generation = 0;
    free_.push_back(id.index);
}

Object::~Object() {
    Kill();
}

void Object::Kill() {
    if (!alive_) return;
    alive_ = false;
    if (table_) table_->Release(id_);
}

} // namespace rf
