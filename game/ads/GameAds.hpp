#pragma once
// The ad manager: the one persistent component through which the game uses the advertising
// SDK. At start-up it gathers consent first (UMP) or goes straight on, initialises the SDK
// once, and requests an interstitial, an app-open advert (shown as soon as it loads) and a
// rewarded advert. The banner comes when the screens first ask for it; later app-open adverts
// show on return to the foreground. IsShowAds tells the screens that a full-screen advert is on
// screen, and they stop game time while it is.
//
// The SDK raises its events on a thread of its own; every event is handed to the frame thread
// through the main-thread dispatcher, since it changes the showing flag and, through the
// rewarded completion, drives the screens.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/AdNetwork.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace game {

struct GameAdsDesc {
    bool _checkUMP = false;                 // gather consent before initialising the SDK
    bool isSkipOpenAdAfterIntersAd = false; // no app-open advert on the first return after a full-screen one
    float time_inter_ad = 60.0f;            // seconds of real time between interstitials
    // The local date and time the app-open expiry is measured on (a test sets its own).
    std::function<std::chrono::system_clock::time_point()> localTime = &std::chrono::system_clock::now;
};

class GameAds : public rf::Behaviour<GameAds>, private GameAdsDesc {
public:
    // Reads the unit identifiers from the ad network's settings.
    explicit GameAds(const GameAdsDesc& desc = {});
    const GameAdsDesc& desc() const { return *this; }

    // The registered ad manager; none before the first one and once it is destroyed.
    static GameAds* Get() { return ads.Get(); }

    bool Initialize() const { return startup_->initialize.load(); }
    // A full-screen advert is on screen: the screens stop game time.
    bool IsShowAds() const { return isShowAds; }

    // Requests an interstitial, an app-open advert (shown when it loads) and a rewarded advert.
    void LoadAllAds();
    // An app-open advert is held, can be shown, and has not expired.
    bool IsOpenAdAvailable() const;
    bool IsOpenAdLoaded() const { return _appOpenLoaded; }
    // Shows the held app-open advert, or reports false at once.
    void ShowAppOpenAd(std::function<void(bool)> callback = nullptr);

    // The banner at the bottom of the screen: made and loaded on the first call, shown after.
    void ShowBanner();
    void HideBanner();
    // Shows a loaded interstitial when the interval allows; never reports back.
    void ShowInterstitialAd();
    // Rebases the interstitial interval: from zero when true, keeping the time run so far when false.
    void StartCountInterAd(bool is_first_time);
    // Always ends in one call of onComplete: false at once when no rewarded advert is ready,
    // otherwise when the advert closes or fails to open, true exactly when it recorded an
    // impression (which the network counts when it has been watched to the end).
    void ShowRewardAd(std::function<void(bool)> onComplete);
    void ShowInterstitialOpenAd();
    bool IsInterstitialOpenLoaded() const { return _interstitialOpenLoaded; }
    bool IsInterstitialOpenAvaiable() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    static constexpr auto kAppOpenLifetime = std::chrono::hours(4);
    static constexpr double kResumeQuietSeconds = 60.0; // no app-open advert on a resume before this
    // How long a full-screen advert may be gone from the screen without its close or failure
    // reaching the manager before the manager takes it as closed (real seconds, then frames).
    static constexpr double kLostAdvertSeconds = 1.0;
    static constexpr int kLostAdvertFrames = 3;

private:
    friend struct GameAdsProbe; // tests: the consent completion from a thread of their own

    enum class AppState { Background = 0, Foreground = 1 };
    using AdHandle = std::shared_ptr<rf::FullScreenAd>;
    using AdWatch = std::weak_ptr<rf::FullScreenAd>;

    // What the consent SDK's thread may reach: the one-time SDK initialisation.
    struct Startup {
        std::atomic<bool> initialize{false};   // initialised and the first loads requested
        std::atomic<bool> initializing{false}; // initialisation requested; never cleared
        rf::AdNetwork* network = nullptr;
        rf::Ref<GameAds> manager; // resolved on the frame thread only
    };

    void RequestConsentUMP();
    static rf::Routine ConsentSuccess(rf::Ref<GameAds> self);
    static void OnConsentCallback(const std::shared_ptr<Startup>& startup, bool value);
    void InitAd() { InitAd(startup_); }
    static void InitAd(const std::shared_ptr<Startup>& startup);
    void SdkInitialized();

    void LoadAppOpenAd(std::function<void()> onLoadDone);
    void AppOpenLoaded(AdHandle ad, const std::string& errorText, const std::function<void()>& onLoadDone);
    void AppOpen_RegisterEventHandlers(const AdHandle& ad);
    void AppOpenClosed();
    void AppOpenFailed(const std::string& errorText);
    void CallAppOpenCallback(bool shown);
    void OnAppStateChanged(AppState state);

    void CreateBannerView();
    void DestroyBannerView();
    void LoadBanner();
    void Banner_RegisterReloadHandler(const std::shared_ptr<rf::BannerView>& banner);

    void LoadInterstitialAd();
    void Inter_RegisterReloadHandler(const AdHandle& ad);
    void InterClosed();
    void InterFailed(const std::string& errorText);
    bool ConditionShowInterAd() const;
    void ResetTimeInterAd();
    void LoadInterstitialOpenAd();

    void LoadRewardAd();
    void Reward_RegisterReloadHandler(const AdHandle& ad);
    void RewardClosed();
    void RewardFailed(const std::string& errorText);
    void CompleteReward();

    // Events of the advert on screen only: a late event of one already taken as closed is dropped.
    bool OnScreen(const AdWatch& ad) const;
    void Showing(const AdHandle& ad);
    void WatchForLostAdvert();
    // An event from the SDK's thread, run on the frame thread if the manager is still there.
    template <class Handler>
    static void OnFrame(rf::Ref<GameAds> self, Handler handler);

    static inline SingleInstance<GameAds> ads;
    std::shared_ptr<Startup> startup_ = std::make_shared<Startup>();
    bool isShowAds = false;

    std::string _adOpenId, _adBannerId, _adInterId, _adRewardId, _adInterOpenId;

    AdHandle _appOpenAd;
    std::chrono::system_clock::time_point _expireTimeAppOpen{};
    std::function<void(bool)> onAppOpenCallback;
    bool _appOpenLoaded = false;
    bool _justShowInterAd = false;
    std::shared_ptr<rf::BannerView> _bannerView;
    bool _bannerWanted = false; // asked for before the SDK could load one
    AdHandle _interstitialAd;
    double time_count_inter_ad = 0.0;
    double time_count_wait = 0.0;
    AdHandle _interstitialOpenAd;
    bool _interstitialOpenLoaded = false;
    AdHandle _rewardAd;
    bool _rewardImpression = false;
    std::function<void(bool)> _rewardAdComplete;

    // The full-screen advert on screen, which alone sets and clears isShowAds.
    AdHandle showing_;
    rf::AdFormat showingFormat_ = rf::AdFormat::Interstitial;
    double lostSince_ = -1.0;
    int lostFrames_ = 0;
};

} // namespace game
