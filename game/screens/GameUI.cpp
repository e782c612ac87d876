/*
 * Drives the game scene's interface by polling the ball's state once a frame. Awake makes the
 * spare popup and binds the buttons; from then on Update picks the panels for the state and sets
 * the time scale. A fatal contact comes in through WantToRevive, and the offer ends either in
 * GameOver, by the drained ring or the decline button, or in RevivePlayer, by a rewarded advert.
 * An advert without a reward leaves the offer open and shows a popup, which passes through
 * TakePopup, two fades and PutAwayPopup.
 */
#include "game/screens/GameUI.hpp"

#include "game/ads/GameAds.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/common/SceneIndex.hpp"
#include "game/effects/BGMController.hpp"
#include "game/effects/SoundManager.hpp"
#include "game/play/Player.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/IgnoreUI.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/services/ShowLogFireBase.hpp"
#include "game/skins/UnlockSkin.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/tween/Tween.hpp"
#include "platform/ui/UiModule.hpp"

#include <charconv>

namespace game {
namespace {

constexpr float kShopTweenSeconds = 0.5f;
constexpr float kDeclineFadeSeconds = 0.5f;
// One popup takes 0.25 s to fade in, 0.5 s held and 0.25 s to fade out, one second in all.
constexpr float kWarningFadeSeconds = 0.25f;
constexpr float kWarningHoldSeconds = 0.5f;

// Decimal text of a number without touching the heap (fits any 32-bit value).
struct Decimal {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
    // writes no terminator, hence the separate size.
    char digits[12];
    size_t size;
    explicit Decimal(int value) {
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        size = size_t(result.ptr - digits);
    }
    std::string_view view() const { return {digits, size}; }
};

// Labels are refreshed every frame; only a changed text is written.
void SetText(rf::Text* label, std::string_view prefix, int value) {
    if (!label) return;
    const Decimal number(value);
    const std::string_view digits = number.view();
    const std::string& text = label->text;
    // Compares in two pieces so that no joined string is built: "Level 12" must have 6 + 2
    // characters, then match "Level " and "12". Without the length test "Level 123" would pass for
    // 12.
    if (text.size() == prefix.size() + digits.size() && text.compare(0, prefix.size(), prefix) == 0 &&
        text.compare(prefix.size(), digits.size(), digits) == 0)
        return;
    label->text.assign(prefix);
    label->text.append(digits);
}

// An empty reference is skipped and an object already in the wanted state is left alone, so the
// panel switch can repeat its calls each frame without switching anything again.
void SetActive(const rf::Ref<rf::GameObject>& object, bool active) {
    if (object && object->activeSelf() != active) object->SetActive(active);
}

std::string StoredInt(const char* key) {
    return std::string(Decimal(rf::Prefs::GetInt(key, 0)).view());
}

void ShowSprite(const rf::Ref<rf::Button>& button, bool on, const std::shared_ptr<rf::Sprite>& onSprite,
                const std::shared_ptr<rf::Sprite>& offSprite) {
    if (!button) return;
    rf::Image* image = button->GetComponent<rf::Image>();
    const std::shared_ptr<rf::Sprite>& wanted = on ? onSprite : offSprite;
    if (image && image->sprite != wanted) image->sprite = wanted;
}

rf::Text* TextOf(const rf::Ref<rf::Button>& button) {
    return button ? button->GetComponent<rf::Text>() : nullptr;
}

// The popup's message sits on its first child.
rf::Text* WarningText(const rf::GameObject& popup) {
    const auto& children = popup.transform().children();
    return children.empty() ? nullptr : children.front()->gameObject().GetComponent<rf::Text>();
}

} // namespace

void GameUI::Awake() {
    // One controller per loaded game scene; a scene reload destroys the old one first.
    current_.KeepFirst(*this, {.later = LaterCopy::StaysUnregistered, .survivesLoads = false});
    _hits = HitsRoom::Take();
    _hits.reserve(16);
    eventParameters_ = ParametersRoom::Take();
    eventParameters_.reserve(4);
    MakeSparePopup();
    if (!_levelSpawner) _levelSpawner = rf::FindObjectOfType<LevelSpawner>();
    if (_levelSpawner) {
        _plateMaterial = _levelSpawner->plateMaterial;
        if (_plateMaterial) {
            const rf::Color tint = _plateMaterial->GetColor(rf::Material::kTint);
            if (nextLevelImg) nextLevelImg->color = tint;
            if (currentLevelImg) currentLevelImg->color = tint;
        }
    }
    SetActive(shopPanel, false);
    // Starts at nothing because OpenShop grows the content from its present scale to 1.
    if (ballView) ballView->transform().SetLocalScale(rf::Vec3(0.0f));
    BindButtons();
}

void GameUI::BindButtons() {
    if (shopBtn)
        shopBtn->onClick.AddListener([this] {
            OpenShop();
            if (UnlockSkin* notifier = UnlockSkin::instance.Get()) notifier->OpenStore();
        });
    if (closeShopBtn) closeShopBtn->onClick.AddListener([this] { CloseShop(); });
    if (hapticButton)
        hapticButton->onClick.AddListener([] {
            if (SoundManager* sound = SoundManager::instance.Get()) sound->HapticOnOff();
        });
    if (soundButton)
        soundButton->onClick.AddListener([] {
            if (SoundManager* sound = SoundManager::instance.Get()) sound->SoundOnOff();
        });
    if (musicButton)
        musicButton->onClick.AddListener([] {
            if (BGMController* music = BGMController::instance.Get()) music->BGMOnOff();
        });
    if (reviveBtn) reviveBtn->onClick.AddListener([this] { GetARevive(); });

    if (noThanksTxt) {
        if (rf::Text* text = TextOf(noThanksTxt)) rf::Tweens::Fade(*text, 0.0f, kDeclineFadeSeconds);
        noThanksTxt->gameObject().SetActive(false);
        noThanksTxt->onClick.AddListener([this] { GameOver(); });
    }
    if (finishUI)
        if (auto* next = finishUI->GetComponent<rf::Button>())
            next->onClick.AddListener([this] { NextLevel(); });
    if (gameOverUI)
        if (auto* replay = gameOverUI->GetComponent<rf::Button>())
            replay->onClick.AddListener([this] { Replay(); });
}

void GameUI::Start() {
    if (_levelSpawner) SetText(currentLevelText.Get(), {}, _levelSpawner->_level);
    if (GameAds* ads = GameAds::Get()) ads->ShowBanner();
}

void GameUI::Update() {
    UIManagement();
    GameAds* ads = GameAds::Get();
    // Written on every Update, so a scale set elsewhere lasts no longer than the next one. This
    // line is also what starts game time again after an advert.
    rf::Time::SetTimeScale(ads && ads->IsShowAds() ? 0.0f : kPlayTimeScale);
}

void GameUI::UIManagement() {
    if (unlockSkin) SetActive(noti, unlockSkin->newSkinUnlocked);
    if (!_player) return;
    if (_player->playerState == PlayerState::Prepare) RefreshSwitchPictures();

    // The press is tested first, so the ray cast runs just on frames with a press. The state
    // changes before the switch below, which then falls to Play and leaves the panels as set here.
    if (rf::Input::GetMouseButtonDown(0) && !IgnoreUI() && _player->playerState == PlayerState::Prepare) {
        _player->playerState = PlayerState::Play;
        SetActive(firstUI, false);
        SetActive(inGameUI, true);
        SetActive(finishUI, false);
        SetActive(gameOverUI, false);
    }

    switch (_player->playerState) {
    case PlayerState::Revived:
        SetActive(firstUI, false);
        SetActive(inGameUI, true);
        SetActive(blurImg, false);
        SetActive(finishUI, false);
        SetActive(gameOverUI, false);
        break;
    case PlayerState::Finish:
        SetActive(firstUI, false);
        SetActive(inGameUI, false);
        SetActive(blurImg, true);
        SetActive(finishUI, true);
        SetActive(gameOverUI, false);
        RequestInterstitialOnce();
        if (_levelSpawner) SetText(finishLevelText.Get(), "Level ", _levelSpawner->_level);
        if (const ScoreHandler* score = ScoreHandler::instance.Get())
            SetText(finishScoreText.Get(), {}, score->score);
        break;
    case PlayerState::Dead: {
        SetActive(firstUI, false);
        SetActive(inGameUI, false);
        SetActive(finishUI, false);
        SetActive(blurImg, true);
        // The ring drains only while the offer is open. If this step empties it, GameOver swaps
        // the panels at once, and the test at the end of this case requests the interstitial in
        // the same frame.
        if (reviveUI && reviveUI->activeSelf()) StartCountdown();
        const ScoreHandler* score = ScoreHandler::instance.Get();
        SetText(gameOverScoreText.Get(), {}, score ? score->score : 0);
        SetText(gameOverBestText.Get(), {}, rf::Prefs::GetInt(kHighscorePref, 0));
        if (gameOverUI && gameOverUI->activeSelf()) RequestInterstitialOnce();
        break;
    }
    case PlayerState::Prepare:
    case PlayerState::Play:
        break;
    }
}

void GameUI::RefreshSwitchPictures() {
    if (const SoundManager* sound = SoundManager::instance.Get()) {
        ShowSprite(soundButton, sound->_soundPlay, soundOnImg, soundOffImg);
        ShowSprite(hapticButton, sound->isHaptic, hapticOnImg, hapticOffImg);
    }
    if (const BGMController* music = BGMController::instance.Get())
        ShowSprite(musicButton, music->_bgmPlay, musicOnImg, musicOffImg);
}

void GameUI::RequestInterstitialOnce() {
    if (_isShowAdsFinished) return;
    // Set before the request, and even when there is no advert service, so one controller makes
    // one attempt at most.
    _isShowAdsFinished = true;
    if (GameAds* ads = GameAds::Get()) ads->ShowInterstitialAd();
}

bool GameUI::IgnoreUI() {
    // Tested where the press went down: a release (or a move) later in the same frame must not
    // decide whether the starting tap was on the interface.
    rf::EventSystem::RaycastAll(rf::Input::mousePressPosition(), _hits);
    for (const rf::RaycastResult& hit : _hits) {
        const rf::GameObject* object = hit.gameObject.Get();
        // The qualified name is needed: inside this method the plain name means the method itself,
        // not the marker component. A single unmarked object under the press is enough to block
        // the start.
        if (object && !object->GetComponent<::game::IgnoreUI>()) return true;
    }
    return false;
}

void GameUI::LevelSliderFill(float fillAmount) {
    if (levelSliderFill) levelSliderFill->SetFillAmount(fillAmount);
}

void GameUI::Settings() {
    _buttons = !_buttons;
    SetActive(allButtons, _buttons);
}

void GameUI::OpenShop() {
    SetActive(shopPanel, true);
    if (ballView)
        rf::Tweens::Scale(ballView->transform(), 1.0f, kShopTweenSeconds).SetEase(rf::Ease::OutBack);
}

void GameUI::CloseShop() {
    if (!ballView) return;
    // The panel is hidden once the content has shrunk, not before, or the tween would not be seen.
    // The callback holds a copy of the panel reference and does not need the controller.
    rf::Tweens::Scale(ballView->transform(), 0.0f, kShopTweenSeconds)
        .SetEase(rf::Ease::InBack)
        .OnComplete([panel = shopPanel] { SetActive(panel, false); });
}

void GameUI::NextLevel() {
    if (_levelSpawner) _levelSpawner->IncreaseTheLevel();
}

void GameUI::Replay() {
    if (ShowLogFireBase* levelLog = ShowLogFireBase::Instance()) levelLog->AddNumberTriesLevel();
    if (ScoreHandler* score = ScoreHandler::instance.Get()) score->ResetScore();
    rf::Scenes().LoadScene(kGameSceneIndex);
}

void GameUI::GameOver() {
    // Closing the offer also stops the ring, since the Dead case drains it only while this panel
    // is active. Left open, an empty ring would call GameOver, and send the report, again on each
    // frame.
    SetActive(reviveUI, false);
    SetActive(gameOverUI, true);
    // Names and values alternate: a best score of 120 on level 7 gives "best_score", "120",
    // "id_level", "7". The four entries fit the room reserved in Awake.
    eventParameters_.assign({"best_score", StoredInt(kHighscorePref), "id_level", StoredInt(kLevelPref)});
    GameFirebase::SendEvent("best_score", eventParameters_);
}

// ---------------------------------------------------------------- revive offer

void GameUI::WantToRevive() {
    if (revived) {
        GameOver();
        return;
    }
    SetActive(reviveUI, true);
    StartCountdown();
    StartCoroutine(ShowDecline());
}

rf::Routine GameUI::ShowDecline() {
    // Game time: at the play scale of 1.5 the button appears after 1.5 / 1.5 = 1 real second, with
    // 1.5 / 5 = 30 % of a full ring drained.
    co_await rf::WaitForSeconds{kDeclineDelay};
    if (!noThanksTxt) co_return;
    noThanksTxt->gameObject().SetActive(true);
    if (rf::Text* text = TextOf(noThanksTxt)) rf::Tweens::Fade(*text, 1.0f, kDeclineFadeSeconds);
}

void GameUI::StartCountdown() {
    if (!reviveCountdown) return;
    // A frame of 0.025 game seconds takes 0.025 / 5 = 0.005 off the ring, so a full one lasts 200
    // such frames. During an advert the time scale of 0 makes the step 0 and the ring holds still.
    reviveCountdown->SetFillAmount(reviveCountdown->fillAmount() - rf::Time::deltaTime() / reviveTime);
    if (reviveCountdown->fillAmount() <= 0.0f) GameOver();
}

void GameUI::GetARevive() {
    // The answer can come after the scene has gone, so the callback holds a reference it can test
    // instead of a bare this.
    auto completion = [self = rf::Ref<GameUI>(this)](bool rewarded) {
        GameUI* ui = self.Get();
        if (!ui) return;
        if (!rewarded) {
            ui->CantGetRewardAd();
            return;
        }
        SetActive(ui->reviveUI, false);
        ui->RevivePlayer();
    };
    if (GameAds* ads = GameAds::Get())
        ads->ShowRewardAd(completion);
    else
        completion(false);
}

void GameUI::RevivePlayer() {
    revived = true;
    if (_player) _player->playerState = PlayerState::Revived;
    eventParameters_.assign({"id_level", StoredInt(kLevelPref)});
    GameFirebase::SendEvent("revive", eventParameters_);
}

void GameUI::MakeSparePopup() {
    if (!warning) return;
    // Made with the scene and parked hidden at its root; the first popup of an attempt shows it.
    rf::GameObject& spare = rf::Instantiate(*warning, nullptr, false);
    if (spare.activeSelf()) spare.SetActive(false);
    sparePopup_ = &spare;
    if (rf::UiModule* ui = gameObject().engine().Module<rf::UiModule>())
        if (rf::Text* text = WarningText(spare)) text->PrepareLayout(*ui);
}

// Needs an authored template: warning is dereferenced untested here, and CantGetRewardAd checks it
// first.
rf::GameObject& GameUI::TakePopup() {
    rf::GameObject* spare = sparePopup_.Get();
    if (!spare || spareInUse_) return rf::Instantiate(*warning, &transform(), false);
    spareInUse_ = true;
    // As a fresh copy would be: the template's colours, under the screen controller, last.
    if (auto* image = spare->GetComponent<rf::Image>())
        if (const auto* original = warning->GetComponent<rf::Image>()) image->color = original->color;
    // The last showing left the picture and the message at alpha 0; the template's alpha is where
    // the next fade in starts.
    if (rf::Text* text = WarningText(*spare))
        if (const rf::Text* original = WarningText(*warning)) text->color = original->color;
    spare->transform().SetParent(&transform(), false);
    return *spare;
}

void GameUI::PutAwayPopup(rf::GameObject& popup) {
    if (&popup != sparePopup_.Get()) {
        rf::Destroy(popup);
        return;
    }
    // The return to the root and the cleared flag belong together: OnDestroy destroys the spare
    // itself only when the flag is clear, and otherwise leaves it to go with its parent.
    popup.SetActive(false);
    popup.transform().SetParent(nullptr, false);
    spareInUse_ = false;
}

void GameUI::OnDestroy() {
    HitsRoom::Give(_hits);
    ParametersRoom::Give(eventParameters_);
    // A parked popup is no child of the controller, so it does not go with it by itself.
    if (rf::GameObject* spare = sparePopup_.Get(); spare && !spareInUse_) rf::Destroy(*spare);
}

void GameUI::CantGetRewardAd() {
    if (!warning) return;
    rf::GameObject& popup = TakePopup();
    popup.transform().SetRotation(rf::QuatIdentity());
    // Interface elements are placed by their layout rectangles: put the popup's pivot where
    // the spawn rectangle's centre is on the canvas.
    if (auto* layout = popup.GetComponent<rf::RectTransform>(); layout && warningSpawnPos) {
        const rf::Rect spot = warningSpawnPos->canvasRect();
        layout->anchorMin = layout->anchorMax = rf::Vec2(0.0f);
        // The popup's own centre lands on the spot whatever its pivot: for a centre at (300, 400),
        // a size of 200 by 100 and a pivot of (0, 0), the position is (300, 400) - (100, 50) =
        // (200, 350).
        layout->anchoredPosition = spot.center() - layout->size() * (rf::Vec2(0.5f) - layout->pivot);
    }
    if (!popup.activeSelf()) popup.SetActive(true);
    rf::Image* image = popup.GetComponent<rf::Image>();
    rf::Text* text = WarningText(popup);
    if (image) rf::Tweens::Fade(*image, 1.0f, kWarningFadeSeconds);
    if (!text) return;
    // The message's fade carries the follow-up for the whole popup; the picture's fade has the
    // same length, so both are due to be done when the hold begins.
    rf::Tweens::Fade(*text, 1.0f, kWarningFadeSeconds)
        .OnComplete([self = rf::Ref<GameUI>(this), shown = rf::Ref<rf::GameObject>(popup)] {
            if (GameUI* ui = self.Get()) ui->StartCoroutine(ui->HideWarning(shown));
        });
}

rf::Routine GameUI::HideWarning(rf::Ref<rf::GameObject> popup) {
    co_await rf::WaitForSeconds{kWarningHoldSeconds};
    // The popup may have been destroyed during the wait, so it is tested here and once more when
    // the fade ends.
    if (!popup) co_return;
    if (rf::Image* image = popup->GetComponent<rf::Image>())
        rf::Tweens::Fade(*image, 0.0f, kWarningFadeSeconds);
    if (rf::Text* text = WarningText(*popup))
        rf::Tweens::Fade(*text, 0.0f, kWarningFadeSeconds).OnComplete([self = rf::Ref<GameUI>(this), popup] {
            if (!popup) return;
            if (GameUI* ui = self.Get())
                ui->PutAwayPopup(*popup);
            else
                rf::Destroy(*popup);
        });
}

} // namespace game
