#pragma once
// The tower list: turns the tower, keeps a window of its children active and moves children
// that have been emptied (every ring broken) to the end. Rings reach the ball through it.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"

#include <utility>
#include <vector>

namespace game {

class Player;

struct PlatformsDesc {
    rf::Ref<Player> player{};
    float speed = 100.0f; // degrees per second of game time
    // The window order starts with these; the node's children are appended when it is created.
    std::vector<rf::Ref<rf::GameObject>> gameObjectList{};
    int activeCount = 3;

    void VisitRefs(rf::RefVisitor& visit) {
        visit(player);
        visit(gameObjectList);
    }
};

class Platforms : public rf::Behaviour<Platforms>, private PlatformsDesc {
public:
    explicit Platforms(PlatformsDesc desc = {}) : PlatformsDesc(std::move(desc)) {}

    void Awake() override;
    void Update() override;
    void VisitRefs(rf::RefVisitor& visit) override { PlatformsDesc::VisitRefs(visit); }

    static inline SingleInstance<Platforms> instance;
    // How a breaking ring reaches the ball.
    using PlatformsDesc::player;

    // Degrees the tower turns per second of game time.
    float TurnSpeed() const { return speed; }
    // The children in window order, emptied ones moved to the end.
    const std::vector<rf::Ref<rf::GameObject>>& WindowOrder() const { return gameObjectList; }

private:
    void RecycleEmptiedEntry();
};

} // namespace game
