#pragma once
// Tables of slots addressed by index with a free list (objects, tweens): the place for a new
// entry is the last freed slot when there is one, so indices stay small and storage is reused.
// The free list keeps room for every slot, so freeing one (in a frame of play) never allocates.
#include <cstdint>
#include <vector>

namespace rf {

template <class Slot>
uint32_t TakeSlot(std::vector<Slot>& slots, std::vector<uint32_t>& freed) {
    if (!freed.empty()) {
        const uint32_t index = freed.back();
        freed.pop_back();
        return index;
    }
    slots.emplace_back();
    if (freed.capacity() < slots.capacity()) freed.reserve(slots.capacity());
    return uint32_t(slots.size() - 1);
}

} // namespace rf
