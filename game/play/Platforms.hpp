#pragma once
// The tower list: turns the tower, keeps a window of its children active and moves children
// that have been emptied (every ring broken) to the end. Rings reach the ball through it.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"

#include <vector>

namespace game {

class Player;

class Platforms : public rf::Behaviour<Platforms> {
public:
    void Awake() override;
    void Update() override;

    void VisitRefs(rf::RefVisitor& visit) override {
        visit(player);
        visit(gameObjectList);
    }

    static inline SingleInstance<Platforms> instance;

    rf::Ref<Player> player;
    float speed = 100.0f; // degrees per second of game time
    std::vector<rf::Ref<rf::GameObject>> gameObjectList;
    int activeCount = 3;

private:
    void RecycleEmptiedEntry();
};

} // namespace game
