#include "game/play/ScoreHandler.hpp"

#include "game/common/StoredCounts.hpp"
#include "game/tower/LevelSpawner.hpp"

#include <string>

namespace game {

void ScoreHandler::Awake() {
    FindScoreText();
    ReadSkinCount();
    // A reload of the game scene brings a new keeper: the one from the first load stays.
    instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true});
}

void ScoreHandler::Start() {
    // Once per application run: the run score of the previous run comes back.
    AddScore(rf::Prefs::GetInt(kCurrentScorePref, 0));
}

void ScoreHandler::Update() {
    if (_scoreText) return;
    // The game scene was reloaded and took the old label with it.
    FindScoreText();
    ShowScore();
    rf::Prefs::SetInt(kCurrentScorePref, score);
}

void ScoreHandler::AddScore(int32_t amount) {
    score = SaturatingAdd(score, amount); // the restored score is whatever the store held
    if (score > rf::Prefs::GetInt(kHighscorePref, 0)) rf::Prefs::SetInt(kHighscorePref, score);
    ShowScore();
}

void ScoreHandler::FindScoreText() {
    rf::GameObject* label = rf::GameObject::Find("ScoreText");
    _scoreText = label ? label->GetComponent<rf::Text>() : nullptr;
}

void ScoreHandler::ShowScore() {
    if (_scoreText) _scoreText->text = std::to_string(score);
}

void ScoreHandler::ReadSkinCount() {
    // The skin catalogue carried by the level builder holds the count of the chosen skin.
    rf::GameObject* builder = rf::GameObject::Find("LevelSpawner");
    const LevelSpawner* spawner = builder ? builder->GetComponent<LevelSpawner>() : nullptr;
    if (!spawner || !spawner->ballView) return;
    if (const Ball* worn = spawner->ballView->GetCellDataById(rf::Prefs::GetInt(kBallIdPref, 0)))
        skinCount = worn->skinCount;
}

} // namespace game
