#pragma once
// An unordered list of live components of one kind, with O(1) add and remove. Components
// join while enabled in an active hierarchy and leave on disable or destruction, so the
// modules that draw or simulate them never walk the whole scene.
#include <cstddef>
#include <vector>

namespace rf {

template <class T>
class Registry {
public:
    static constexpr size_t kNone = size_t(-1);

    void Add(T* item, size_t& slot) {
        if (slot != kNone) return;
        slot = items_.size();
        items_.push_back(item);
        slots_.push_back(&slot);
    }
    void Remove(size_t& slot) {
        if (slot == kNone) return;
        const size_t last = items_.size() - 1;
        items_[slot] = items_[last];
        slots_[slot] = slots_[last];
        *slots_[slot] = slot;
        items_.pop_back();
        slots_.pop_back();
        slot = kNone;
    }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
    std::vector<size_t*> slots_;
};

} // namespace rf
