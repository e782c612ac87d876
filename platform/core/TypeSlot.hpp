#pragma once
// Small dense numbers per type, counted separately for each family, for tables indexed by type
// (an engine's modules and extensions, a scene's extensions). A type keeps its number for the
// life of the process; the numbers carry no engine state.
#include <atomic>
#include <cstddef>

namespace rf {

template <class Family>
class TypeSlots {
public:
    template <class T>
    static size_t Of() {
        static const size_t slot = next_.fetch_add(1, std::memory_order_relaxed);
        return slot;
    }

private:
    static inline std::atomic<size_t> next_{0};
};

} // namespace rf
