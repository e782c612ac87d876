#pragma once
// The ball: reads the pointer, drives the ball down while it is held, bounces it when it is
// not, charges and spends the overpower, and decides on every contact whether the touched
// ring breaks, the ball dies or the level is finished.
#include "game/common/KeptRoom.hpp"
#include "game/play/PlayerState.hpp"
#include "platform/core/Core.hpp"
#include "platform/fx/Animator.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Image.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace rf {
class AudioClip;
}

namespace game {

class CameraShake;

// What the scene authors on the ball; a field it leaves out keeps the default given here.
struct PlayerDesc {
    rf::Ref<rf::MeshRenderer> playerMesh{}; // "_Color" of its material tints the splashes
    rf::Ref<rf::Animator> anim{};           // bools "Down", "Falling", "Dead"
    rf::Ref<rf::ParticleSystem> splashEffect{};
    float _moveSpeed = 500.0f; // downward drive
    float _speedLimit = 5.0f;  // cap on upward speed while held
    float _bounceSpeed = 500.0f;
    // The screens' level progress fill, when the scene has one.
    rf::Ref<rf::Image> levelSliderFill{};
    std::shared_ptr<rf::AudioClip> bounceClip{}, deadClip{}, breakClip{}, winClip{}, _overpowerBreakClip{};
    rf::Ref<rf::GameObject> _overpowerBar{};
    rf::Ref<rf::Image> _overpowerFill{};
    rf::Ref<rf::GameObject> leafEffect{};
    rf::Ref<rf::GameObject> magicLeafEffect{}; // shown while overpowered
    rf::Ref<rf::GameObject> winEffect{};       // template, created once on finishing
    // Shown where the ball dies: an inactive object of the scene whose particle systems are
    // tinted with the ball's colour and played under the ball.
    rf::Ref<rf::GameObject> deathEffect{};
    rf::Ref<CameraShake> cameraShake{}; // jolted by a death

    void VisitRefs(rf::RefVisitor& visit) {
        visit(playerMesh);
        visit(anim);
        visit(splashEffect);
        visit(levelSliderFill);
        visit(_overpowerBar);
        visit(_overpowerFill);
        visit(leafEffect);
        visit(magicLeafEffect);
        visit(winEffect);
        visit(deathEffect);
        visit(cameraShake);
    }
};

class Player : public rf::Behaviour<Player>, private PlayerDesc {
public:
    explicit Player(PlayerDesc desc = {}) : PlayerDesc(std::move(desc)) {}
    const PlayerDesc& desc() const { return *this; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override { BallMovement(); }
    void OnDestroy() override;
    void OnCollisionEnter(const rf::Collision& collision) override;
    void OnCollisionStay(const rf::Collision& collision) override;
    void VisitRefs(rf::RefVisitor& visit) override {
        PlayerDesc::VisitRefs(visit);
        visit(_rb);
    }

    // A ring broke and left its stack for the first time.
    void IncreaseScore();
    // Pointer reader: a press sets the pending tap and the hold; the hold ends as soon as the
    // pointer is no longer held. A press on a consent form, an advert or the banner is theirs:
    // the ball ignores it until it is released.
    void ClickCheck();

    // Written by the screens (the starting tap) and the revive offer as well.
    PlayerState playerState = PlayerState::Prepare;

    bool IsOverPowered() const { return _isOverPowered; }
    float OverpowerCharge() const { return _overpowerBuildUp; }
    bool IsClicked() const { return _isClicked; }
    bool HasPendingTap() const { return onePlatformBreak; }
    int BrokenPlatforms() const { return currentBrokenPlatforms; }
    int TotalPlatforms() const { return totalPlatforms; }

    // Staging for tests that exercise one rule alone: a ring count without a level builder,
    // a charge (a full one overpowers), and the pointer flags as a contact finds them.
    void StageRingCount(int total) { totalPlatforms = total; }
    void StageOverpower(float charge);
    void StagePointer(bool clicked, bool pendingTap);

    // Overpower charge and drain per second of real time.
    static constexpr float kChargeRate = 0.8f;
    static constexpr float kOverpoweredDrain = 0.3f;
    static constexpr float kReleasedDrain = 0.5f;
    static constexpr float kBarShowFrom = 0.3f;

private:
    void OverpowerCheck();
    void BallMovement();
    void Bounce(const rf::Collision& collision, rf::GameObject& other);
    void BreakRing(rf::GameObject& part);
    void Die();
    void ShowDeath();
    void Finish();
    void SetAnim(std::string_view name, bool value);
    bool Playing() const { return playerState == PlayerState::Play || playerState == PlayerState::Revived; }
    rf::Routine delayParticle(rf::Ref<rf::GameObject> splash);

    rf::Ref<rf::Rigidbody> _rb;
    float _overpowerBuildUp = 0.0f;              // overpower charge, 0..1
    bool _isClicked = false;                     // held since a press read in play
    std::vector<rf::RaycastResult> _overlayHits; // reused by every press test
    using OverlayHitsRoom = KeptRoom<struct PlayerOverlayHits, std::vector<rf::RaycastResult>>;
    bool _isOverPowered = false;
    // A press was seen and no ring has broken through it yet: the next good part breaks.
    bool onePlatformBreak = false;
    int currentBrokenPlatforms = 0;
    int totalPlatforms = 0; // copied from the level builder before the first frame
};

} // namespace game
