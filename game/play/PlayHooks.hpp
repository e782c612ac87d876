#pragma once
// Calls from the play into the screens, limbs and analytics. Those objects do not
// exist in every scene; an unset hook is skipped, so an absent object never stops the play.
namespace game {

struct PlayHooks {
    // GameUI: the revive offer or the game-over screen, and the level progress fill.
    void (*wantToRevive)() = nullptr;
    void (*setLevelProgress)(float fill) = nullptr;
    // Limbs: the ball's limb pose flags.
    void (*setLimbsRotate)(bool value) = nullptr;
    void (*setLimbsCollided)(bool value) = nullptr;
    // ShowLogFireBase: the level-complete report.
    void (*showCompleteLevel)() = nullptr;
};

inline PlayHooks& Hooks() {
    static PlayHooks hooks;
    return hooks;
}

} // namespace game
