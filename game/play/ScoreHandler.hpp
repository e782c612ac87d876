#pragma once
// Keeps the run score, the best score and the skin counters for the whole life of the
// application: one instance survives every reload of the game scene, and the run score is
// stored so that it also survives a restart.
#include "game/common/PrefKeys.hpp"
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"
#include "platform/ui/Text.hpp"

#include <cstdint>

namespace game {

class ScoreHandler : public rf::Behaviour<ScoreHandler> {
public:
    // The surviving instance; reads empty before the first one and once it is destroyed.
    static inline SingleInstance<ScoreHandler> instance;

    int32_t score = 0;
    int32_t skinCount = 0;
    int32_t unlockedSkin = 1;

    void Awake() override;
    void Start() override;
    void Update() override;
    void VisitRefs(rf::RefVisitor& visit) override {
        visit(_scoreText);
        visit(_scoreLabel);
    }

    // Adds to the run score, raises the stored best score when it is passed and shows the score.
    void AddScore(int32_t amount);
    void ResetScore() { score = 0; }

private:
    void FindScoreText();
    void ShowScore();
    void ReadSkinCount();

    rf::Ref<rf::Text> _scoreText;
    // The one object named "ScoreText", shown or hidden: while the in-game interface is
    // hidden it is asked each frame whether it is shown yet, instead of a walk of every object.
    rf::Ref<rf::GameObject> _scoreLabel;
};

} // namespace game
