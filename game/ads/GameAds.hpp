#pragma once
// The ad manager as the game sees it. The advertising client is not in the game yet, so the
// lookup finds no manager and every caller takes its "no advert ready" path: a rewarded
// request completes with false at once, banner and interstitial requests do nothing, and no
// full-screen advert is ever on screen.
#include <functional>

namespace game {

class GameAds {
public:
    // The running ad manager; none exists yet.
    static GameAds* Get() { return nullptr; }

    // True exactly while a full-screen advert is on screen.
    bool IsShowAds = false;

    void ShowBanner() {}
    void ShowInterstitialAd() {}
    // Calls completion with true when the advert recorded an impression.
    void ShowRewardAd(const std::function<void(bool)>& completion) { completion(false); }
};

} // namespace game
