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

namespace {

// The only live object named so, shown or hidden; null when there is none or more than one
// (then only a find among the shown ones gives the right answer).
rf::GameObject* SoleObjectNamed(std::string_view name) {
    rf::Engine* engine = rf::Engine::TryGet();
    if (!engine) return nullptr;
    rf::GameObject* found = nullptr;
    for (rf::Scene* scene : engine->scenes().LiveScenes())
        for (const auto& object : scene->objects())
            if (object && object->IsAlive() && object->name() == name) {
                if (found) return nullptr;
                found = object.get();
            }
    return found;
}

} // namespace

void ScoreHandler::FindScoreText() {
    if (!_scoreLabel) _scoreLabel = SoleObjectNamed("ScoreText");
    rf::GameObject* label = nullptr;
    if (!_scoreLabel)
        label = rf::GameObject::Find("ScoreText");
    else if (_scoreLabel->activeInHierarchy())
        label = _scoreLabel.Get();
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
