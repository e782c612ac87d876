#pragma once
// Engine objects (game objects and components) and the generation handles that refer to them.
// A handle is a slot index plus a generation; a destroyed object frees its slot at once, so
// every handle to it reads as empty from that moment, even though the object itself is only
// removed at the end of the frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace rf {

struct ObjectId {
    uint32_t index = 0; // 0 is the null handle
    uint32_t generation = 0;
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
    uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id_; }
    // False from the moment Destroy is called on it (or on an ancestor).
    bool IsAlive() const { return alive_; }

    // Frees the handle slot: every Ref to this object reads empty from now on.
    void Kill();

    static Object* Resolve(ObjectId id);

private:
    ObjectId id_;
    bool alive_ = true;
};

// A reference that reads as empty once its target has been destroyed.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* object) : id_(object ? object->Id() : ObjectId{}) {}
    ObjectId Id() const { return id_; }
    void Reset(const Object* object) { id_ = object ? object->Id() : ObjectId{}; }
    Object* GetObject() const { return Object::Resolve(id_); }
    explicit operator bool() const { return GetObject() != nullptr; }

protected:
    ObjectId id_;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target) {}
    Ref(T& target) : RefBase(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : RefBase(other.Get()) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
};

// Walks the references a component declares, once, for both copying and remapping.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void Visit(RefBase& ref) = 0;

    void operator()(RefBase& ref) { Visit(ref); }
    template <class T>
    void operator()(std::vector<Ref<T>>& refs) {
        for (auto& ref : refs) Visit(ref);
    }
    template <class T, std::size_t N>
    void operator()(Ref<T> (&refs)[N]) {
        for (auto& ref : refs) Visit(ref);
    }
};

} // namespace rf
