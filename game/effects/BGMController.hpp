#pragma once
// Keeps the background music running while the music switch is on and paused while it is
// off; a pause keeps the position, so the music picks up where it stopped. One instance lives
// for the whole run of the application; the switch is not stored.
#include "game/common/SingleInstance.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

struct BGMControllerDesc {
    bool _bgmPlay = true; // music on at launch
};

class BGMController : public rf::Behaviour<BGMController>, private BGMControllerDesc {
public:
    explicit BGMController(BGMControllerDesc desc = {}) : BGMControllerDesc(std::move(desc)) {}

    // The surviving instance; reads empty before the first one and once it is destroyed.
    static inline SingleInstance<BGMController> instance;

    void Awake() override;
    void Update() override;
    void VisitRefs(rf::RefVisitor& visit) override { visit(_audioSource); }

    // The music switch; the music follows it at the next frame.
    void BGMOnOff();

    // The switch as it stands; the screens show it.
    using BGMControllerDesc::_bgmPlay;

private:
    rf::Ref<rf::AudioSource> _audioSource; // on the same object; plays the music loop
};

} // namespace game
