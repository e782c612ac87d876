#pragma once
// The room of a list that a component leaves when it goes, kept for the next component of its
// kind: a scene loaded again fills its lists in the storage the last scene's left, so a warm
// reload takes nothing from the heap for them. One list is kept per kind and thread (engines
// may run on threads of their own), the larger of the one kept and the one given back, so what
// is kept is bounded by the largest list of each kind. A list handed out is empty, as a new
// one is; only its capacity tells it apart.
#include <utility>

namespace game {

// Kind names the list (a component and which of its lists); List is a standard container.
template <class Kind, class List>
class KeptRoom {
public:
    // An empty list with the room of the one kept, if any.
    static List Take() {
        List list = std::exchange(Spare(), List{});
        list.clear();
        return list;
    }
    // Takes the list's room when it is larger than the room kept; the list reads empty after.
    static void Give(List& list) {
        list.clear();
        if (list.capacity() > Spare().capacity()) Spare() = std::exchange(list, List{});
    }

private:
    static List& Spare() {
        thread_local List spare;
        return spare;
    }
};

} // namespace game
