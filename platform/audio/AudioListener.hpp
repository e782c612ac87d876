#pragma once
// Marks the object that hears the game. Its volume scales every voice of its engine; the static
// facade reaches the current engine's (Engine::TryGet), 1 without one.
#include "platform/core/Component.hpp"

namespace rf {

class Engine;

class AudioListener : public Behaviour<AudioListener> {
public:
    static float volume();
    static void SetVolume(float volume);
    static float VolumeOf(Engine& engine);
};

} // namespace rf
