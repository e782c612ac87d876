#pragma once
// Marks the object that hears the game. Its static volume scales every voice.
#include "platform/core/Component.hpp"

namespace rf {

class AudioListener : public Behaviour<AudioListener> {
public:
    static float volume() { return volume_; }
    static void SetVolume(float volume) { volume_ = volume; }

private:
    static inline float volume_ = 1.0f;
};

} // namespace rf
