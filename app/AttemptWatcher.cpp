/*
 * Turns the state of the live GameUI into attempt results. Watch and WatchLast both go through
 * Look, which notices a change of GameUI instance, tests for an ending and has Describe fill last_
 * from the player, the score handler and the preferences. ended_ holds back a second count until
 * the instance changes, and only Look changes the totals.
 */
#include "app/AttemptWatcher.hpp"

#include "game/play/Player.hpp"
#include "game/play/ScoreHandler.hpp"

#include <cmath>
#include <cstdio>

namespace app {

bool AttemptWatcher::Watch(const rf::InputState& input) {
    return Look(input, false);
}

bool AttemptWatcher::WatchLast(const rf::InputState& input) {
    if (Look(input, true)) return true;
    const game::GameUI* ui = ui_.Get();
    // ended_ means this attempt was reported earlier, and in Prepare no run has begun, so neither
    // gives an unfinished attempt to describe.
    if (ended_ || !ui || !ui->desc()._player || ui->desc()._player->playerState == game::PlayerState::Prepare)
        return false;
    Describe(Attempt::Outcome::Unfinished);
    return true;
}

bool AttemptWatcher::Look(const rf::InputState& input, bool pointerMayBeHeld) {
    game::GameUI* ui = game::GameUI::instance();
    // A changed instance starts a new attempt. Its clock runs from this first sight, so time spent
    // in Prepare is part of the attempt's seconds.
    if (ui != ui_.Get()) {
        ui_ = ui;
        ended_ = false;
        startTime_ = rf::Time::timeAsDouble();
    }
    if (!ui || !ui->desc()._player || ended_) return false;
    // A player lets go before tapping an end panel; the attempt is over from then on.
    if (input.held() && !pointerMayBeHeld) return false;
    const game::PlayerState state = ui->desc()._player->playerState;
    // Dead is not final while the offer is up, because a revived ball plays on in the same
    // attempt.
    const bool offerOpen = ui->desc().reviveUI && ui->desc().reviveUI->activeSelf();
    const bool gameOver = state == game::PlayerState::Dead && !offerOpen && ui->desc().gameOverUI &&
                          ui->desc().gameOverUI->activeSelf();
    if (state != game::PlayerState::Finish && !gameOver) return false;
    ended_ = true;
    Describe(gameOver ? Attempt::Outcome::Dead : Attempt::Outcome::Finish);
    (gameOver ? dead_ : finished_) += 1;
    // Adds the rounded time from Describe, so the total is the sum of the times reported for
    // counted attempts.
    seconds_ += last_.seconds;
    return true;
}

// Needs ui_ and its _player to be set; both callers test them first.
void AttemptWatcher::Describe(Attempt::Outcome outcome) {
    const game::Player& player = *ui_->desc()._player;
    last_.level = rf::Prefs::GetInt(game::kLevelPref, 0);
    last_.outcome = outcome;
    last_.broken = player.BrokenPlatforms();
    last_.total = player.TotalPlatforms();
    const game::ScoreHandler* score = game::ScoreHandler::instance.Get();
    last_.score = score ? score->score : 0;
    last_.best = rf::Prefs::GetInt(game::kHighscorePref, 0);
    // In double precision and whole milliseconds, so the time an attempt took does not depend
    // on how far into the run it began.
    last_.seconds = std::round((rf::Time::timeAsDouble() - startTime_) * 1000.0) / 1000.0;
    last_.revived = ui_->Revived();
}

std::string AttemptLine(int number, const Attempt& a) {
    const char* outcome = a.outcome == Attempt::Outcome::Finish ? "finish"
                          : a.outcome == Attempt::Outcome::Dead ? "dead"
                                                                : "unfinished";
    char line[160];
    std::snprintf(line, sizeof line, "attempt %d: level %d %s rings %d/%d score %d best %d time %.2f s%s",
                  number, a.level, outcome, a.broken, a.total, a.score, a.best, a.seconds,
                  a.revived ? " revived" : "");
    return line;
}

std::string SummaryLine(const char* mode, const AttemptWatcher& watcher, int best, long frames,
                        uint64_t seed) {
    char summary[200];
    std::snprintf(
        summary, sizeof summary,
        "%s: %d attempts, %d finished, %d dead, best score %d, %.2f game seconds, %ld frames, seed %llu",
        mode, watcher.attempts(), watcher.finished(), watcher.dead(), best, watcher.seconds(), frames,
        static_cast<unsigned long long>(seed));
    return summary;
}

} // namespace app
