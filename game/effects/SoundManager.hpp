#pragma once
// Plays the game's one-shot sound effects and carries two of the player's switches: sound
// effects on or off, and vibration on or off. One instance lives for the whole run of the
// application, so a switch set in one level holds in every later one; the switches are not
// stored and start from their authored values at every launch.
#include "game/common/SingleInstance.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Core.hpp"

#include <memory>
#include <utility>

namespace game {

struct SoundManagerDesc {
    bool _soundPlay = true; // sound effects on at launch
    bool isHaptic = true;   // vibration on at launch
};

class SoundManager : public rf::Behaviour<SoundManager>, private SoundManagerDesc {
public:
    explicit SoundManager(SoundManagerDesc desc = {}) : SoundManagerDesc(std::move(desc)) {}

    // The surviving instance; reads empty before the first one and once it is destroyed.
    static inline SingleInstance<SoundManager> instance;

    void Awake() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(_audioSource); }

    // Plays clip once at volume (0..1) over any effect still playing; nothing while sound is off.
    void PlaySoundEffect(const std::shared_ptr<rf::AudioClip>& clip, float volume);
    // The sound-effect switch.
    void SoundOnOff();
    // The vibration switch.
    void HapticOnOff();

    // The switches as they stand; the screens show them, the ball checks vibration.
    using SoundManagerDesc::_soundPlay;
    using SoundManagerDesc::isHaptic;

private:
    rf::Ref<rf::AudioSource> _audioSource; // on the same object
};

} // namespace game
