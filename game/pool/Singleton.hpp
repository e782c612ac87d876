#pragma once
// Base for components of which the game wants one registered instance, reached class-wide.
// The first copy to be created (or the first active one found on demand) is registered;
// later copies are left alone, neither registered nor destroyed.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"

namespace game {

template <class T>
class Singleton : public rf::Component {
public:
    // The registered T; looks for an active one in the loaded scenes when none is. Never
    // creates one, so the result may be null.
    static T* instance() {
        if (!Exists()) {
            if (rf::Engine::TryGet() == nullptr) return nullptr;
            if (T* found = rf::FindObjectOfType<T>()) {
                m_Instance.Adopt(*found);
                found->Init();
            }
        }
        return m_Instance.Get();
    }

    // A registered instance whose object has been destroyed counts as absent.
    static bool Exists() { return static_cast<bool>(m_Instance); }

    virtual void Init() {}

    void Awake() override {
        T& self = static_cast<T&>(*this);
        if (Exists()) return;
        m_Instance.KeepFirst(self, {.later = LaterCopy::StaysUnregistered, .survivesLoads = false});
        self.Init();
    }

    void OnApplicationQuit() override { m_Instance = nullptr; }

private:
    static inline SingleInstance<T> m_Instance;
};

} // namespace game
