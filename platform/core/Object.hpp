#pragma once
// Engine objects (game objects and components) and the generation handles that refer to them.
// A handle is a slot index in the object table of one engine plus a generation; a destroyed
// object frees its slot at once, so every handle to it reads as empty from that moment, even
// though the object itself is only removed at the end of the frame. Handles resolve through the
// engine the facades reach (see Engine::TryGet). Generations are counted once for the whole
// process, so no two objects of any engines ever share an id: a handle from another engine, or
// from one that is gone, reads as empty and never reaches one of its objects.
#include "platform/core/BlockPool.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace rf {

struct ObjectId {
    uint32_t index = 0;      // 0 is the null handle
    uint32_t generation = 0; // 0 is never given out
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
    uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

// A number that tells apart, for the life of the process, the makers of handles of their own
// (a tween module): one made later never reuses it. Identities only; no engine state lives here.
uint32_t NextInstanceSerial();

class Object;

// The slot table of one engine: the owner of every ObjectId it hands out. Used on the frame
// thread.
class ObjectTable {
public:
    ObjectTable() = default;
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // Gives the object an id in this table; an object already holding one keeps it.
    void Register(Object& object);
    Object* Resolve(ObjectId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation ? slot.object : nullptr; // a free slot holds none
    }
    size_t liveCount() const { return slots_.size() - 1 - free_.size(); }

    // The table of the engine the facades reach on this thread (Engine::TryGet), kept beside
    // it by the engine so that resolving a handle is a few inline loads.
    static const ObjectTable* Current() { return current_; }

private:
    friend class Object;
    friend class Engine;
    static inline thread_local const ObjectTable* current_ = nullptr;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };
    void Release(ObjectId id);

    std::vector<Slot> slots_{1}; // slot 0 stays unused: a zero index is the null handle
    std::vector<uint32_t> free_;
};

class Object {
public:
    Object() = default;
    // A copy is a new object: it gets an id of its own when it joins an engine.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Objects live in the engine's block pool: a level's game objects and components take the
    // blocks the last level's left (the size given back is the object's own, through the
    // virtual destructor).
    static void* operator new(std::size_t size) { return blocks::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept { blocks::Give(block, size); }
    // A type aligned beyond operator new's own comes from the heap as usual.
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
        ::operator delete(block, alignment);
    }

    // Null until the object belongs to an engine (a game object from birth, a component once
    // attached).
    ObjectId Id() const { return id_; }
    // False from the moment Destroy is called on it (or on an ancestor).
    bool IsAlive() const { return alive_; }

    // Frees the handle slot: every Ref to this object reads empty from now on.
    void Kill();

    // Through the engine the facades reach on this thread; null without one.
    static Object* Resolve(ObjectId id) {
        const ObjectTable* table = ObjectTable::Current();
        return table ? table->Resolve(id) : nullptr;
    }

private:
    friend class ObjectTable;
    ObjectId id_;
    ObjectTable* table_ = nullptr;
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

// Two words: a callback capturing a couple of handles still fits a std::function's own storage
// and stays off the heap.
static_assert(sizeof(RefBase) == 8);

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
