#include "game/services/ShowLogFireBase.hpp"

#include "game/common/PrefKeys.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/services/GameFirebase.hpp"
#include "game/skins/BallView.hpp"
#include "game/tower/LevelSpawner.hpp"

#include <cmath>
#include <cstdint>
#include <string>

namespace game {
namespace {

std::string Text(int32_t value) {
    return std::to_string(value);
}

} // namespace

int32_t ShowLogFireBase::RoundedSeconds(float seconds) {
    // nearbyint rounds in the default mode, to nearest with halves to even.
    // A stored time may be anything, infinity included: beyond the int range stays at its ends.
    const float rounded = std::nearbyint(seconds);
    if (!(rounded > -2147483648.0f)) return rounded < 0.0f ? INT32_MIN : 0;
    if (!(rounded < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

void ShowLogFireBase::Awake() {
    // The level counters carry over from level to level: a copy from a later scene removes itself.
    instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true});
}

void ShowLogFireBase::Start() {
    timeStartLevel = rf::Time::time();
    numberTries = 1;
    const int storedTries = rf::Prefs::GetInt(kNumberTriesPref, 0);
    if (storedTries > 0) numberTries = SaturatingAdd(storedTries, 1);
    const float storedTime = rf::Prefs::GetFloat(kTimePlayLevelPref, 0.0f);
    timeStartLevel -= storedTime > 0.0f ? storedTime : 0.0f;
}

void ShowLogFireBase::ShowCompleteLevel() {
    GameFirebase::SendEvent("complete_level",
                            {"id_level", Text(rf::Prefs::GetInt(kLevelPref, 0)), "time_play",
                             Text(RoundedSeconds(ElapsedLevelTime())), "number_tries", Text(numberTries)});
    timeStartLevel = rf::Time::time();
    numberTries = 1;
}

void ShowLogFireBase::OnApplicationPause(bool paused) {
    if (!paused) return;
    rf::Log::Info("pause application");
    StoreScore();
    SendPauseGame();
    StoreCounters();
}

void ShowLogFireBase::OnApplicationQuit() {
    rf::Log::Info("quit application");
    StoreScore();
    StoreCounters();
    SendPauseGame();
}

void ShowLogFireBase::StoreScore() {
    if (ScoreHandler* keeper = ScoreHandler::instance.Get()) {
        rf::Prefs::SetInt(kCurrentScorePref, keeper->score);
        rf::Prefs::SetInt(kSkinCountPref, keeper->skinCount);
    }
}

void ShowLogFireBase::StoreCounters() {
    rf::Prefs::SetFloat(kTimePlayLevelPref, ElapsedLevelTime());
    rf::Prefs::SetInt(kNumberTriesPref, numberTries - 1);
}

// Skipped, not failed, when the score keeper, the level builder or the worn skin's record is
// missing (the loading screen has none of them); the counters are stored either way.
void ShowLogFireBase::SendPauseGame() {
    if (!ScoreHandler::instance) return;
    rf::GameObject* builder = rf::GameObject::Find("LevelSpawner");
    const LevelSpawner* spawner = builder ? builder->GetComponent<LevelSpawner>() : nullptr;
    if (!spawner || !spawner->ballView) return;
    const Ball* skin = spawner->ballView->GetCellDataById(rf::Prefs::GetInt(kBallIdPref, 0));
    if (!skin) return;
    GameFirebase::SendEvent("pause_game",
                            {"id_level", Text(rf::Prefs::GetInt(kLevelPref, 0)), "time_play",
                             Text(RoundedSeconds(ElapsedLevelTime())), "number_tries", Text(numberTries),
                             "level_point", Text(rf::Prefs::GetInt(kCurrentScorePref, 0)), "id_skin",
                             Text(skin->id), "number_uses", Text(skin->skinCount)});
}

} // namespace game
