#pragma once
// Calls from the play into the limbs. Those objects do not
// exist in every scene; an unset hook is skipped, so an absent object never stops the play.
namespace game {

struct PlayHooks {
    // Limbs: the ball's limb pose flags.
    void (*setLimbsRotate)(bool value) = nullptr;
    void (*setLimbsCollided)(bool value) = nullptr;
};

inline PlayHooks& Hooks() {
    static PlayHooks hooks;
    return hooks;
}

} // namespace game
