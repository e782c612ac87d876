#pragma once
// The game's sounds, synthesised once per run of the application: the ball's effects (bounce,
// ring break, overpowered break, death, win) and the background music loop. Also builds the
// two objects that play them in the game scene.
#include "platform/audio/AudioClip.hpp"
#include "platform/core/Core.hpp"

#include <memory>

namespace content {

struct GameSounds {
    std::shared_ptr<rf::AudioClip> bounce;
    std::shared_ptr<rf::AudioClip> ringBreak;
    std::shared_ptr<rf::AudioClip> overpowerBreak;
    std::shared_ptr<rf::AudioClip> death;
    std::shared_ptr<rf::AudioClip> win;
    std::shared_ptr<rf::AudioClip> music; // loops without a seam
};

// Authored values of the sound objects.
struct SoundValues {
    bool soundOn = true;       // sound effects at launch
    bool hapticOn = true;      // vibration at launch
    bool musicOn = true;       // music at launch
    float musicVolume = 0.55f; // under the effects
};

const SoundValues& AudioValues();

// Starts synthesising the sounds on worker threads (once per run), so that they are made
// while the rest of the game scene is built; without threads (the web) it does nothing and
// Sounds makes them.
void StartSounds();
bool SoundsOnWorkers();

// Made on first use and kept for the run, so reloading the game scene reuses them; waits for
// a synthesis already started.
const GameSounds& Sounds();

// Adds the sound-effect player and the music player to the scene. Both players keep their
// first copy across scene loads; later copies remove themselves.
void BuildAudio(rf::Scene& scene);

} // namespace content
