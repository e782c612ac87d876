#pragma once
// The class-wide slot of a single-instance component, and the "keep the first copy" rule the
// game's long-lived components register by. The first copy created takes the slot; a copy
// whose scene object has been destroyed counts as absent, so the next copy created takes it.
// What a copy created while the slot is held does, and whether the registered copy survives
// scene loads, is each component's own rule.
#include "platform/core/Core.hpp"

#include <cstddef>

namespace game {

// What a copy does when it is created while another copy is registered.
enum class LaterCopy {
    DestroysItself,    // removes its own scene object (the copy a scene reload brings)
    StaysUnregistered, // lives on, neither registered nor destroyed
};

struct FirstCopyRule {
    LaterCopy later = LaterCopy::DestroysItself;
    bool survivesLoads = true; // the registered copy's object is kept across scene loads
};

template <class T>
class SingleInstance {
public:
    T* Get() const { return ref_.Get(); }
    T* operator->() const { return ref_.Get(); }
    T& operator*() const { return *ref_.Get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }

    // Forgets the registration: a component whose rule clears it on destruction, or a host
    // that starts over with a new engine.
    SingleInstance& operator=(std::nullptr_t) {
        ref_ = nullptr;
        return *this;
    }

    // The creation step of `self` under `rule`. Returns whether self is the registered copy.
    bool KeepFirst(T& self, FirstCopyRule rule) {
        if (ref_) {
            if (ref_.Get() == &self) return true;
            if (rule.later == LaterCopy::DestroysItself) rf::Destroy(self.gameObject());
            return false;
        }
        ref_ = &self;
        if (rule.survivesLoads) rf::DontDestroyOnLoad(self.gameObject());
        return true;
    }

    // Registers a copy found or made on demand, outside its creation step.
    void Adopt(T& found) { ref_ = &found; }

private:
    rf::Ref<T> ref_;
};

} // namespace game
