#pragma once
// The base of every behaviour attached to a game object. The engine calls the virtual
// callbacks below in the frame order of Engine::Frame; overrides must be public.
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace rf {

class GameObject;
class Transform;
struct Collision; // defined by the physics module
class Component;

// One entry of a component's table of methods callable by name (see SendMessage).
struct MessageMethod {
    std::string_view name;
    void (*invoke)(Component& receiver, std::string_view text);
};

enum TickFlags : uint8_t {
    kTicksUpdate = 1 << 0,
    kTicksFixedUpdate = 1 << 1,
    kTicksLateUpdate = 1 << 2,
    kTicksGui = 1 << 3,
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool HasOwner() const { return owner_ != nullptr; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Starts a routine on this component; its first step runs at once. Stopped when this
    // object is deactivated or destroyed.
    Routine StartCoroutine(Routine routine);
    void StopCoroutine(const Routine& routine);
    void StopAllCoroutines();

    // Engine callbacks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // The immediate-mode overlay of the frame, after rendering: submit Gui labels here.
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    // The one declaration of the references this component holds: Instantiate uses it to
    // point references inside a template at their copies.
    virtual void VisitRefs(RefVisitor& /*visit*/) {}

    // The methods SendMessage may call on this component, by name (a static table; see
    // Answers in Messages.hpp). None by default.
    virtual std::span<const MessageMethod> MessageMethods() const { return {}; }

    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    virtual uint8_t TickMask() const { return 0; }

private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableDelivered_ = false; // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false; // OnDestroy already ran
};

// Derive components from Behaviour<Self>: it supplies copying for templates and tells the
// engine which ticks the component overrides, so idle components are never iterated.
template <class Derived, class Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;

    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

    uint8_t TickMask() const override {
        uint8_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&Derived::Update), void (Component::*)()>)
            mask |= kTicksUpdate;
        if constexpr (!std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>)
            mask |= kTicksFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&Derived::LateUpdate), void (Component::*)()>)
            mask |= kTicksLateUpdate;
        if constexpr (!std::is_same_v<decltype(&Derived::OnGUI), void (Component::*)()>) mask |= kTicksGui;
        return mask;
    }
};

} // namespace rf
