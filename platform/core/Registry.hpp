#pragma once
// The live list of one kind of component (renderers, particle systems, canvases, cameras...):
// components join while enabled in an active hierarchy and leave on disable or destruction, so
// the modules that draw or simulate them never walk the whole scene. Each engine keeps one per
// kind (Engine::Live<T>()).
//
// Each listed item holds a Slot: where it stands in the list. Remove is O(1) and moves the last
// item into the gap; RemoveKeepingOrder shifts the rest down, for lists whose order means
// something (the first camera is the main one, canvases of equal sorting order draw in enable
// order).
#include "platform/core/BlockPool.hpp"

#include <cstddef>
#include <vector>

namespace rf {

template <class T>
class Registry {
public:
    // The items in list order; the list's room comes from the block pool, so that a scene made
    // for each level (its list of roots) takes the room of the last one's.
    using List = std::vector<T*, blocks::PooledAllocator<T*>>;

    class Slot {
    public:
        Slot() = default;
        // A copy (a component copied from a template) is not listed anywhere yet.
        Slot(const Slot&) {}
        Slot& operator=(const Slot&) { return *this; }
        ~Slot() { Leave(); }

        bool listed() const { return registry_ != nullptr; }
        void Leave() {
            if (registry_) registry_->Remove(*this);
        }
        void LeaveKeepingOrder() {
            if (registry_) registry_->RemoveKeepingOrder(*this);
        }

    private:
        friend class Registry;
        Registry* registry_ = nullptr;
        size_t index_ = 0;
    };

    // Room up front: the first of a kind may be enabled during play, and its list should not
    // reach the heap again as the next few join.
    Registry() {
        items_.reserve(64);
        slots_.reserve(64);
    }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    // Items still listed (a scene torn down after its engine's lists) find themselves unlisted.
    ~Registry() {
        for (Slot* slot : slots_) slot->registry_ = nullptr;
    }

    // Appends the item; no change when its slot is already listed.
    void Add(T& item, Slot& slot) {
        if (slot.registry_) return;
        slot.registry_ = this;
        slot.index_ = items_.size();
        items_.push_back(&item);
        slots_.push_back(&slot);
    }
    void Remove(Slot& slot) {
        if (slot.registry_ != this) return;
        const size_t index = slot.index_, last = items_.size() - 1;
        items_[index] = items_[last];
        slots_[index] = slots_[last];
        slots_[index]->index_ = index;
        items_.pop_back();
        slots_.pop_back();
        slot.registry_ = nullptr;
    }
    void RemoveKeepingOrder(Slot& slot) {
        if (slot.registry_ != this) return;
        items_.erase(items_.begin() + std::ptrdiff_t(slot.index_));
        slots_.erase(slots_.begin() + std::ptrdiff_t(slot.index_));
        for (size_t i = slot.index_; i < slots_.size(); ++i) slots_[i]->index_ = i;
        slot.registry_ = nullptr;
    }

    const List& items() const { return items_; }

private:
    List items_;
    std::vector<Slot*, blocks::PooledAllocator<Slot*>> slots_;
};

} // namespace rf
