#pragma once
// Measures how long the current level has been played and how many tries it has taken,
// keeps both across runs in the preference store, and reports them when a level is
// finished ("complete_level") and when the application is paused or quits ("pause_game").
#include "game/common/SingleInstance.hpp"
#include "game/common/StoredCounts.hpp"
#include "platform/core/Core.hpp"

#include <cstdint>

namespace game {

struct Ball;

class ShowLogFireBase : public rf::Behaviour<ShowLogFireBase> {
public:
    static ShowLogFireBase* Instance() { return instance.Get(); }

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Sends "complete_level", then restarts the level counters.
    void ShowCompleteLevel();
    void AddNumberTriesLevel() { numberTries = SaturatingAdd(numberTries, 1); }
    // A different skin was picked: the level timer starts again.
    void PickSkin() { timeStartLevel = rf::Time::time(); }
    int32_t TimeUsedSkin() const { return skinCount; }
    void ShowStartLevel() {}

    // Game seconds since the level (or its resumed part) started.
    float ElapsedLevelTime() const { return rf::Time::time() - timeStartLevel; }
    // Whole seconds, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    static int32_t RoundedSeconds(float seconds);

    float TimeStartLevel() const { return timeStartLevel; }
    int32_t NumberTries() const { return numberTries; }

private:
    void StoreScore();
    void StoreCounters();
    void SendPauseGame();

    static inline SingleInstance<ShowLogFireBase> instance;
    float timeStartLevel = 0.0f; // on the game clock
    int32_t numberTries = 1;     // counting the try in progress
    int32_t skinCount = 0;       // nothing sets it
};

} // namespace game
