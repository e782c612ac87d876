#pragma once
// The screen controller of the game scene: shows the panels that belong to the ball's state,
// starts the run on the first tap that is not on the interface, keeps the game's time scale,
// opens and closes the skin shop, binds the switch buttons, moves on to the next level or
// replays, and runs the single revive offer of a scene with its warning popup.
#include "game/common/KeptRoom.hpp"
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Sprite.hpp"
#include "platform/ui/Text.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class Player;
class LevelSpawner;
class UnlockSkin;

// What the scene authors on the screen controller: every panel, label, picture and button
// it drives. The code reads these and never assigns them; only the level builder is looked
// up in the scene when it is not authored.
struct GameUIDesc {
    rf::Ref<Player> _player{};
    rf::Ref<LevelSpawner> _levelSpawner{}; // found in the scene when not authored
    rf::Ref<rf::GameObject> warning{};     // template: an image whose first child holds the message
    rf::Ref<rf::RectTransform> warningSpawnPos{};
    rf::Ref<rf::Image> levelSlider{};
    rf::Ref<rf::Image> levelSliderFill{};
    rf::Ref<rf::Image> currentLevelImg{}, nextLevelImg{};
    rf::Ref<rf::GameObject> blurImg{};
    rf::Ref<rf::GameObject> firstUI{}, inGameUI{}, finishUI{}, gameOverUI{};
    rf::Ref<rf::GameObject> allButtons{};
    rf::Ref<rf::Text> currentLevelText{}, finishLevelText{};
    rf::Ref<rf::Text> gameOverScoreText{}, gameOverBestText{};
    rf::Ref<rf::Text> finishScoreText{}; // the run's score on the level-complete card
    std::shared_ptr<rf::Sprite> soundOnImg{}, soundOffImg{}, hapticOnImg{}, hapticOffImg{}, musicOnImg{},
        musicOffImg{};
    rf::Ref<rf::Button> hapticButton{}, soundButton{}, musicButton{};
    rf::Ref<rf::Button> shopBtn{}, closeShopBtn{};
    rf::Ref<rf::GameObject> shopPanel{};
    rf::Ref<rf::GameObject> ballView{}; // the shop's content, scaled in and out
    rf::Ref<UnlockSkin> unlockSkin{};
    rf::Ref<rf::GameObject> noti{}; // new-skin badge on the shop button
    rf::Ref<rf::GameObject> reviveUI{};
    rf::Ref<rf::Button> reviveBtn{};
    rf::Ref<rf::Image> reviveCountdown{}; // radial ring, only ever drained
    rf::Ref<rf::Button> noThanksTxt{};    // decline, with its text on the same object

    void VisitRefs(rf::RefVisitor& visit) {
        visit(_player);
        visit(_levelSpawner);
        visit(warning);
        visit(warningSpawnPos);
        visit(levelSlider);
        visit(levelSliderFill);
        visit(currentLevelImg);
        visit(nextLevelImg);
        visit(blurImg);
        visit(firstUI);
        visit(inGameUI);
        visit(finishUI);
        visit(gameOverUI);
        visit(allButtons);
        visit(currentLevelText);
        visit(finishLevelText);
        visit(gameOverScoreText);
        visit(gameOverBestText);
        visit(finishScoreText);
        visit(hapticButton);
        visit(soundButton);
        visit(musicButton);
        visit(shopBtn);
        visit(closeShopBtn);
        visit(shopPanel);
        visit(ballView);
        visit(unlockSkin);
        visit(noti);
        visit(reviveUI);
        visit(reviveBtn);
        visit(reviveCountdown);
        visit(noThanksTxt);
    }
};

class GameUI : public rf::Behaviour<GameUI>, private GameUIDesc {
public:
    explicit GameUI(GameUIDesc desc = {}) : GameUIDesc(std::move(desc)) {}
    const GameUIDesc& desc() const { return *this; }

    // The screen controller of the loaded game scene; empty while there is none.
    static GameUI* instance() { return current_.Get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override { GameUIDesc::VisitRefs(visit); }

    // Level progress bar; the ball sets the fill's amount directly as well.
    void LevelSliderFill(float fillAmount);
    // Shows or hides the group of switch buttons.
    void Settings();
    // The game-over panel and the "best_score" report.
    void GameOver();
    // A fatal contact: the revive offer the first time in a scene, game over after a revive.
    void WantToRevive();
    void RevivePlayer();
    // The revive button: asks for a rewarded advert.
    void GetARevive();
    // The warning popup shown when no rewarded advert could be shown.
    void CantGetRewardAd();

    // A revive has been granted in this scene.
    bool Revived() const { return revived; }

    // Game seconds in which a full countdown ring drains.
    static constexpr float reviveTime = 5.0f;

    static constexpr float kPlayTimeScale = 1.5f;
    static constexpr float kDeclineDelay = 1.5f;

private:
    void NextLevel();
    void Replay();
    void OpenShop();
    void CloseShop();
    void UIManagement();
    void RefreshSwitchPictures();
    bool IgnoreUI();
    void StartCountdown();
    void RequestInterstitialOnce();
    void BindButtons();
    rf::Routine ShowDecline();
    rf::Routine HideWarning(rf::Ref<rf::GameObject> popup);
    // The warning popup: one copy is made with the scene and reused, so that the usual single
    // popup of an attempt creates nothing in play; a second one shown at once is a new copy.
    void MakeSparePopup();
    rf::GameObject& TakePopup();
    void PutAwayPopup(rf::GameObject& popup);

    static inline SingleInstance<GameUI> current_;
    bool _buttons = false; // whether allButtons is shown
    std::shared_ptr<rf::Material> _plateMaterial;
    bool revived = false;                      // a revive was granted in this scene
    bool _isShowAdsFinished = false;           // an interstitial was requested in this scene
    std::vector<rf::RaycastResult> _hits;      // reused by every starting-tap test
    std::vector<std::string> eventParameters_; // reused by the game-over and revive reports
    using HitsRoom = KeptRoom<struct GameUIHits, std::vector<rf::RaycastResult>>;
    using ParametersRoom = KeptRoom<struct GameUIParameters, std::vector<std::string>>;
    rf::Ref<rf::GameObject> sparePopup_;
    bool spareInUse_ = false;
};

} // namespace game
