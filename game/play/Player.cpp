#include "game/play/Player.hpp"

#include "game/common/OverlayTaps.hpp"
#include "game/common/PoolTags.hpp"
#include "game/effects/Limbs.hpp"
#include "game/effects/SoundManager.hpp"
#include "game/play/CameraShake.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/pool/Pooler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "platform/render/Camera.hpp"
#include "platform/services/Haptics.hpp"

namespace game {
namespace {

constexpr rf::Color kOverpoweredTint{1, 0, 0, 1};
constexpr rf::Color kNormalTint{1, 1, 1, 1};

// The ball's paint as drawn. Read from the material in use, so that a bounce does not make the
// renderer a copy of its own (the copy is made when something writes to it).
rf::Color PaintOf(rf::MeshRenderer& mesh) {
    const rf::Material* drawn = mesh.activeMaterial();
    return drawn ? drawn->GetColor(rf::Material::kColor) : mesh.material().GetColor(rf::Material::kColor);
}

// The engine's colour equality: nearly equal channels count as the same colour.
bool SameColor(const rf::Color& a, const rf::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}

void PlaySound(const std::shared_ptr<rf::AudioClip>& clip, float volume) {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlaySoundEffect(clip, volume);
}
void Haptic(bool heavy) {
    SoundManager* sound = SoundManager::instance.Get();
    if (!sound || !sound->isHaptic) return;
    if (heavy)
        rf::Haptics::HeavyImpulse();
    else
        rf::Haptics::LightImpulse();
}

ScoreHandler* Score() {
    return ScoreHandler::instance.Get();
}

} // namespace

void Player::Awake() {
    _rb = GetComponent<rf::Rigidbody>();
    _overlayHits = OverlayHitsRoom::Take();
    _overlayHits.reserve(16);
    currentBrokenPlatforms = 0;
}

void Player::OnDestroy() {
    OverlayHitsRoom::Give(_overlayHits);
}

void Player::Start() {
    // The level builder has built the whole tower when it was created.
    if (const LevelSpawner* spawner = rf::FindObjectOfType<LevelSpawner>())
        totalPlatforms = spawner->totalPlatforms;
}

void Player::Update() {
    if (playerState == PlayerState::Play) {
        ClickCheck();
        OverpowerCheck();
    }
    if (playerState == PlayerState::Revived) {
        SetAnim("Dead", false);
        if (_rb) _rb->SetIsKinematic(false);
        ClickCheck();
        OverpowerCheck();
    }
    SetAnim("Falling", _rb && _rb->velocity().y < 0.0f);
    if (_isClicked || onePlatformBreak) SetAnim("Down", true);
}

void Player::ClickCheck() {
    // A press always leaves a pending tap, even when its release came before the same frame;
    // the hold is read from the pointer itself, so such a quick tap never leaves the ball
    // driven down with nothing held.
    if (rf::Input::GetMouseButtonDown(0)) {
        // Tested where the press went down, as the interface's own buttons are.
        if (!IsOverlayTap(rf::Input::mousePressPosition(), _overlayHits)) {
            _isClicked = true;
            onePlatformBreak = true;
        }
    }
    if (!rf::Input::GetMouseButton(0)) _isClicked = false;
}

void Player::OverpowerCheck() {
    // Charge and drain run on real time, so the time scale of play does not change them;
    // at time scale 0 the charge stands still.
    const float scale = rf::Time::timeScale();
    const float realDelta = scale > 0.0f ? rf::Time::deltaTime() / scale : 0.0f;

    if (_isOverPowered) {
        _overpowerBuildUp -= kOverpoweredDrain * realDelta;
        if (magicLeafEffect && !magicLeafEffect->activeSelf()) magicLeafEffect->SetActive(true);
    } else {
        if (magicLeafEffect && magicLeafEffect->activeSelf()) magicLeafEffect->SetActive(false);
        _overpowerBuildUp += (_isClicked ? kChargeRate : -kReleasedDrain) * realDelta;
    }

    // The red tint keeps the bar up while overpowered, even once the charge is under 0.3.
    const bool tintedRed = _overpowerFill && SameColor(_overpowerFill->color, kOverpoweredTint);
    if (_overpowerBar) _overpowerBar->SetActive(_overpowerBuildUp >= kBarShowFrom || tintedRed);

    if (_overpowerBuildUp >= 1.0f) {
        _overpowerBuildUp = 1.0f;
        _isOverPowered = true;
        if (_overpowerFill) _overpowerFill->color = kOverpoweredTint;
    } else if (_overpowerBuildUp <= 0.0f) {
        _overpowerBuildUp = 0.0f;
        _isOverPowered = false;
        if (_overpowerFill) _overpowerFill->color = kNormalTint;
    }

    if (_overpowerBar && _overpowerBar->activeInHierarchy() && _overpowerFill)
        _overpowerFill->SetFillAmount(_overpowerBuildUp);
}

void Player::BallMovement() {
    if (!_rb) return;
    if (Playing() && rf::Input::GetMouseButton(0) && _isClicked) {
        Limbs::isRotate = false;
        _rb->SetVelocity(rf::Vec3(0, -_moveSpeed * rf::Time::fixedDeltaTime() / rf::Time::timeScale(), 0));
    }
    rf::Vec3 velocity = _rb->velocity();
    if (velocity.y > _speedLimit && _isClicked) {
        velocity.y = _speedLimit;
        _rb->SetVelocity(velocity);
    }
}

void Player::OnCollisionEnter(const rf::Collision& collision) {
    rf::GameObject* other = collision.gameObject.Get();
    if (!other) return;
    const bool good = other->CompareTag(kGoodPlatformTag);
    const bool bad = other->CompareTag(kBadPlatformTag);
    const bool finish = other->CompareTag(kFinishTag);

    if (!_isClicked) Bounce(collision, *other);

    if (onePlatformBreak) {
        Limbs::isRotate = false;
        SetAnim("Down", true);
        if (_isOverPowered ? (good || bad) : good) {
            BreakRing(*other);
            onePlatformBreak = false;
            SetAnim("Down", false);
        } else if (bad) {
            Die();
        }
    }

    // Deliberately tested after the pending tap: a tap still held breaks its ring twice.
    if (!onePlatformBreak && _isClicked) {
        Limbs::isRotate = false;
        if (_isOverPowered ? (good || bad) : good) {
            BreakRing(*other);
            SetAnim("Down", true);
        } else if (bad) {
            Die();
        }
    }

    const float progress = totalPlatforms != 0 ? float(currentBrokenPlatforms) / float(totalPlatforms) : 0.0f;
    if (levelSliderFill) levelSliderFill->SetFillAmount(progress);

    if (finish && Playing()) Finish();
}

void Player::OnCollisionStay(const rf::Collision& collision) {
    rf::GameObject* other = collision.gameObject.Get();
    const bool finish = other && other->CompareTag(kFinishTag);
    if (_isClicked && !finish) return;
    SetAnim("Down", false);
    Limbs::isRotate = false;
    Limbs::collided = true;
    if (_rb) _rb->SetVelocity(rf::Vec3(0, _bounceSpeed * rf::Time::fixedDeltaTime(), 0));
}

void Player::Bounce(const rf::Collision& collision, rf::GameObject& other) {
    if (_rb) _rb->SetVelocity(rf::Vec3(0, _bounceSpeed * rf::Time::fixedDeltaTime(), 0));
    Limbs::collided = true;
    SetAnim("Down", false);
    if (!other.CompareTag(kFinishTag)) {
        for (const rf::ContactPoint& contact : collision.contacts) {
            rf::GameObject* splash = Pooler::SpawnFromPool(
                kSplashPoolTag, contact.point + rf::Vec3(0, 0.1f, 0), rf::QuatIdentity());
            // An empty pool hands out nothing: the bounce goes on without a splash.
            if (!splash) continue;
            splash->transform().SetParent(&other.transform(), true);
            splash->transform().SetLocalEulerAngles(rf::Vec3(90, float(rf::Random::Range(0, 358)), 0));
            if (auto* particles = splash->GetComponent<rf::ParticleSystem>())
                if (playerMesh) particles->startColor = PaintOf(*playerMesh);
            StartCoroutine(delayParticle(splash));
        }
    }
    PlaySound(bounceClip, 0.5f);
}

void Player::BreakRing(rf::GameObject& part) {
    if (rf::Transform* ring = part.transform().parent())
        if (auto* controller = ring->gameObject().GetComponent<NewPlatformController>())
            controller->BreakAllPlatforms();
    Haptic(false);
}

void Player::Die() {
    Haptic(true);
    if (GameUI* ui = GameUI::instance()) ui->WantToRevive();
    if (_rb) _rb->SetIsKinematic(true);
    SetAnim("Dead", true);
    SetAnim("Down", false);
    _isClicked = false;
    onePlatformBreak = false;
    playerState = PlayerState::Dead;
    if (ScoreHandler* score = Score()) score->skinCount += 1;
    PlaySound(deadClip, 1.0f);
    ShowDeath();
}

void Player::ShowDeath() {
    if (cameraShake) cameraShake->Shake();
    if (!deathEffect) return;
    rf::Transform& effect = deathEffect->transform();
    // It stays with the frozen ball, not with the part turning away under it: the paint is
    // read as the ball's.
    const float radius = transform().lossyScale().y * 0.5f;
    effect.SetPosition(transform().position() - rf::Vec3(0, radius, 0));
    const rf::Color colour = playerMesh ? PaintOf(*playerMesh) : rf::Color::White();
    if (auto* root = deathEffect->GetComponent<rf::ParticleSystem>()) root->startColor = colour;
    for (rf::Transform* child : effect.children())
        if (auto* system = child->gameObject().GetComponent<rf::ParticleSystem>())
            system->startColor = colour;
    if (deathEffect->activeSelf()) {
        // A second death while the first still shows: it starts again where the ball is now.
        if (auto* root = deathEffect->GetComponent<rf::ParticleSystem>()) {
            root->Clear();
            root->Play();
        }
    } else {
        deathEffect->SetActive(true); // its systems play as they come in
    }
}

void Player::Finish() {
    _isClicked = false;
    PlaySound(winClip, 0.8f);
    playerState = PlayerState::Finish;
    if (winEffect) {
        rf::GameObject& effect = rf::Instantiate(*winEffect);
        if (rf::Camera* camera = rf::Camera::main()) {
            effect.transform().SetParent(&camera->transform(), true);
            effect.transform().SetLocalPosition(rf::Vec3(0, 1.5f, 0));
        }
        effect.transform().SetRotation(rf::QuatIdentity());
    }
    if (ScoreHandler* score = Score()) score->skinCount += 1;
    if (ShowLogFireBase* levelLog = ShowLogFireBase::Instance()) levelLog->ShowCompleteLevel();
}

void Player::StageOverpower(float charge) {
    _overpowerBuildUp = charge;
    _isOverPowered = charge >= 1.0f;
}

void Player::StagePointer(bool clicked, bool pendingTap) {
    _isClicked = clicked;
    onePlatformBreak = pendingTap;
}

void Player::IncreaseScore() {
    currentBrokenPlatforms += 1;
    if (ScoreHandler* score = Score()) score->AddScore(_isOverPowered ? 2 : 1);
    PlaySound(_isOverPowered ? _overpowerBreakClip : breakClip, 0.5f);
}

void Player::SetAnim(std::string_view name, bool value) {
    if (anim) anim->SetBool(name, value);
}

rf::Routine Player::delayParticle(rf::Ref<rf::GameObject> splash) {
    rf::Ref<rf::ParticleSystem> particles = splash ? splash->GetComponent<rf::ParticleSystem>() : nullptr;
    // A splash carried off with a parked ring stops playing with it.
    co_await rf::WaitUntil{[particles] {
        return !particles || !particles->isPlaying() || !particles->gameObject().activeInHierarchy();
    }};
    if (splash) Pooler::AddToPool(kSplashPoolTag, *splash);
}

} // namespace game
