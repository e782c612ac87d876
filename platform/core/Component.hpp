#pragma once
// The base of every behaviour attached to a game object. The engine calls the virtual
// callbacks below in the frame order of Engine::Frame; overrides must be public.
#include "platform/core/Object.hpp"
#include "platform/core/Routine.hpp"
#include "platform/core/TypeSlot.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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

// The creation and teardown callbacks a component type overrides. The engine skips the call
// for the others: a load switches thousands of parts on and off, and most of their
// components keep the base's empty callbacks.
enum LifecycleFlags : uint8_t {
    kHasAwake = 1 << 0,
    kHasOnEnable = 1 << 1,
    kHasStart = 1 << 2,
    kHasOnDisable = 1 << 3,
    kHasOnDestroy = 1 << 4,
    kAllLifecycle = kHasAwake | kHasOnEnable | kHasStart | kHasOnDisable | kHasOnDestroy,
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
    // Which of Awake, OnEnable, Start, OnDisable and OnDestroy this type overrides (see
    // LifecycleFlags); every one unless the type can say. Asked once, when attached.
    virtual uint8_t LifecycleMask() const { return kAllLifecycle; }

    // This object's exact type among the component types (TypeSlots<Component>), or kNoType
    // when it cannot say (a class derived from a Behaviour without one of its own). Asked once,
    // when the component is attached; lookups by type compare the answer.
    static constexpr uint32_t kNoType = ~0u;
    virtual uint32_t ExactType() const { return kNoType; }
    uint32_t typeSlot() const { return typeSlot_; }

private:
    friend class GameObject;
    friend class Engine;

    uint32_t typeSlot_ = kNoType;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableDelivered_ = false; // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;   // OnDestroy already ran
    bool ranRoutines_ = false; // a routine was ever started on it: only then is there one to stop
    // LifecycleMask(), kept from attachment; beside the flags, in their padding.
    uint8_t lifecycle_ = kAllLifecycle;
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

    uint32_t ExactType() const override {
        // A further derived class would share this number: such an object is told apart by
        // casting instead.
        if (typeid(*this) != typeid(Derived)) return Component::kNoType;
        return uint32_t(TypeSlots<Component>::template Of<Derived>());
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

    uint8_t LifecycleMask() const override {
        // A further derived class may override any of them without this template knowing.
        if (typeid(*this) != typeid(Derived)) return kAllLifecycle;
        using Callback = void (Component::*)();
        uint8_t mask = 0;
        if constexpr (!std::is_same_v<decltype(&Derived::Awake), Callback>) mask |= kHasAwake;
        if constexpr (!std::is_same_v<decltype(&Derived::OnEnable), Callback>) mask |= kHasOnEnable;
        if constexpr (!std::is_same_v<decltype(&Derived::Start), Callback>) mask |= kHasStart;
        if constexpr (!std::is_same_v<decltype(&Derived::OnDisable), Callback>) mask |= kHasOnDisable;
        if constexpr (!std::is_same_v<decltype(&Derived::OnDestroy), Callback>) mask |= kHasOnDestroy;
        return mask;
    }
};

// What a cast of a component of one exact type to another component type gives, learnt from
// one dynamic_cast per pair and kept for the process (the answer depends on the types only).
class ComponentKinship {
public:
    static constexpr size_t kTypes = 256;
    template <class T>
    static bool Is(Component& component, uint32_t wanted) {
        const uint32_t exact = component.typeSlot();
        if (exact >= kTypes || wanted >= kTypes) return dynamic_cast<T*>(&component) != nullptr;
        std::atomic<uint8_t>& known = table_[exact][wanted];
        uint8_t answer = known.load(std::memory_order_relaxed);
        if (answer == kUnknown) {
            answer = dynamic_cast<T*>(&component) ? kYes : kNo;
            known.store(answer, std::memory_order_relaxed);
        }
        return answer == kYes;
    }

private:
    enum : uint8_t { kUnknown = 0, kNo = 1, kYes = 2 };
    static inline std::atomic<uint8_t> table_[kTypes][kTypes] = {};
};

// The component as a T, or null: a dynamic_cast by type numbers, for the lookups by type.
template <class T>
T* ComponentCast(Component* component) {
    static_assert(std::is_base_of_v<Component, T>, "components are looked up by component types");
    if (!component) return nullptr;
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return component;
    } else {
        using Plain = std::remove_cv_t<T>;
        if (component->typeSlot() == Component::kNoType) return dynamic_cast<T*>(component);
        const auto wanted = uint32_t(TypeSlots<Component>::template Of<Plain>());
        if (component->typeSlot() == wanted) return static_cast<T*>(component);
        if constexpr (std::is_final_v<Plain>) {
            return nullptr; // nothing derives from it, and it is not this one
        } else {
            return ComponentKinship::Is<Plain>(*component, wanted) ? static_cast<T*>(component) : nullptr;
        }
    }
}
template <class T>
const T* ComponentCast(const Component* component) {
    return ComponentCast<const T>(const_cast<Component*>(component));
}

} // namespace rf
