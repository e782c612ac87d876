#include "app/SceneChangeSaver.hpp"

#include "platform/core/Prefs.hpp"

namespace app {

void SceneChangeSaver::SceneUnloading(rf::Scene&) {
    pending_ = true;
}

void SceneChangeSaver::EndFrame() {
    if (!pending_) return;
    pending_ = false;
    ++saves_;
    rf::Prefs::Save(); // a failure is logged by the store, and the next save tries again
}

} // namespace app
