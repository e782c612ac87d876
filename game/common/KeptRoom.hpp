#pragma once
// The room of a list that a component leaves when it goes, kept for the next component of its
// kind: a scene loaded again fills its lists in the storage the last scene's left, so a warm
// reload takes nothing from the heap for them. The engine keeps one list per kind, the larger
// of the one kept and the one given back, so what is kept is bounded by the largest list of
// each kind and goes with the engine. A list handed out is empty, as a new one is; only its
// capacity tells it apart.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

// Kind names the list (a component and which of its lists); List is a standard container.
template <class Kind, class List>
class KeptRoom {
public:
    // An empty list with the room of the one kept, if any.
    static List Take() {
        List list;
        if (List* spare = Spare()) list = std::exchange(*spare, List{});
        list.clear();
        return list;
    }
    // Takes the list's room when it is larger than the room kept; the list reads empty after.
    static void Give(List& list) {
        list.clear();
        List* spare = Spare();
        if (spare && list.capacity() > spare->capacity()) *spare = std::exchange(list, List{});
    }

private:
    struct Kept {
        List list;
    };
    // The current engine's, or none outside an engine's thread (the list is then simply new).
    static List* Spare() {
        rf::Engine* engine = rf::Engine::TryGet();
        return engine ? &engine->Extension<Kept>().list : nullptr;
    }
};

} // namespace game
