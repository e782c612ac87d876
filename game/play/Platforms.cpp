#include "game/play/Platforms.hpp"

#include <algorithm>

namespace game {

void Platforms::Awake() {
    // The first tower list is the one rings reach the ball through; a later one is left alone.
    instance.KeepFirst(*this, {.later = LaterCopy::StaysUnregistered, .survivesLoads = false});
    for (rf::Transform* child : transform().children()) gameObjectList.emplace_back(&child->gameObject());
    for (size_t i = 0; i < gameObjectList.size(); ++i)
        if (gameObjectList[i]) gameObjectList[i]->SetActive(int(i) < activeCount);
}

void Platforms::Update() {
    transform().Rotate(rf::Vec3(0, speed * rf::Time::deltaTime(), 0));
    RecycleEmptiedEntry();
}

void Platforms::RecycleEmptiedEntry() {
    const size_t window = std::min(gameObjectList.size(), size_t(std::max(activeCount, 0)));
    for (size_t i = 0; i < window; ++i) {
        rf::GameObject* entry = gameObjectList[i].Get();
        if (!entry || entry->transform().childCount() > 0) continue;
        entry->SetActive(false);
        // Rotating in place keeps the list's storage: no allocation in play.
        std::rotate(gameObjectList.begin() + std::ptrdiff_t(i),
                    gameObjectList.begin() + std::ptrdiff_t(i) + 1, gameObjectList.end());
        if (activeCount < int(gameObjectList.size()))
            if (rf::GameObject* next = gameObjectList[size_t(activeCount - 1)].Get()) next->SetActive(true);
        return;
    }
}

} // namespace game
