/*
 * Makes an inactive holder object on demand, with the caller's own reference serving as the cache.
 */
#include "content/KeptObjects.hpp"

namespace content {

rf::Transform& KeptHolder(rf::Engine& engine, const char* name, rf::Ref<rf::GameObject>& holder) {
    // Once the reference is set, `name` is ignored and the same holder comes back.
    if (!holder) {
        rf::GameObject& made = engine.scenes().Templates().CreateObject(name);
        made.SetActive(false);
        holder = &made;
    }
    return holder->transform();
}

} // namespace content
