/*
 * Takes the game's adverts from consent through SDK initialisation to loading, showing and
 * reloading them. SDK callbacks may come on another thread, so they carry a reference to the
 * manager and pass through OnFrame, which changes its state on the frame thread. The startup state
 * is shared by pointer, so callbacks can use it without touching the manager. For app-open,
 * interstitial and rewarded adverts, `showing_` holds the one on screen: it is set before Show,
 * cleared on close or failure, and used to drop events from other adverts. Update ends a showing
 * whose closing event does not come.
 */
#include "game/ads/GameAds.hpp"

#include "game/common/PhoneServicesLookup.hpp"
#include "game/consent/UMP.hpp"
#include "game/services/MainThreadDispatcher.hpp"

#include <cstdio>
#include <stdexcept>

namespace game {
namespace {

// Makes the text while the callback's argument is still there to read; a load that gives neither
// advert nor error still gets a reason to log.
std::string ErrorText(const std::optional<rf::LoadAdError>& error) {
    return error ? error->ToString() : std::string("no advert returned");
}

// A number as the SDK's log lines print it: no trailing zeros.
std::string Amount(double value) {
    // %g keeps six significant digits: 1.0 prints as 1, 0.5 as 0.5, and 1234567 as 1.23457e+06.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Hands work from the SDK's thread to the frame thread. The dispatcher exists from the
// manager's creation on; if it has gone (the program is closing) the event is reported.
void ToFrameThread(std::function<void()> work) {
    // Callers are often inside an SDK callback, so a failed hand-over is caught and logged here
    // and does not unwind into the SDK. The work is not tried again.
    try {
        MainThreadDispatcher::Enqueue(std::move(work));
    } catch (const std::exception& handOver) {
        rf::Log::Exception(handOver);
    }
}

} // namespace

// The manager is looked up when the work runs, not when it is queued, so an event that outlives
// the manager does nothing. The work is stored in a std::function, so whatever a handler captures
// must be copyable.
template <class Handler>
void GameAds::OnFrame(rf::Ref<GameAds> self, Handler handler) {
    ToFrameThread([self, handler = std::move(handler)]() mutable {
        if (GameAds* manager = self.Get()) handler(*manager);
    });
}

GameAds::GameAds(const GameAdsDesc& desc) : GameAdsDesc(desc) {
    // The unit identifiers are configuration, fixed here: the ad network's settings hold them.
    rf::PhoneServices* services = FindPhoneServices();
    // Without phone services the network stays unset. InitAd, ShowBanner and the load methods test
    // for that before they use it.
    if (!services) return;
    startup_->network = &services->ads();
    const rf::AdSettings& settings = services->ads().settings();
    _adOpenId = settings.slot(rf::AdSlot::AppOpen).unitId;
    _adBannerId = settings.slot(rf::AdSlot::Banner).unitId;
    _adInterId = settings.slot(rf::AdSlot::Interstitial).unitId;
    _adRewardId = settings.slot(rf::AdSlot::Rewarded).unitId;
    _adInterOpenId = settings.slot(rf::AdSlot::InterstitialOpen).unitId;
}

void GameAds::Awake() {
    // One manager for the whole program: a copy a later scene brings removes itself.
    if (!ads.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true})) return;
    // Set before Start begins initialisation: the completion in InitAd finds the manager through
    // this reference alone, and without it SdkInitialized would not run.
    startup_->manager = this;
    // The SDK's events are handed over from its thread, where no dispatcher can be made.
    MainThreadDispatcher::IsExist();
}

void GameAds::Start() {
    if (ads.Get() != this) return; // a duplicate, already on its way out
    if (_checkUMP)
        RequestConsentUMP();
    else
        InitAd();
}

void GameAds::RequestConsentUMP() {
    UMP* consent = UMP::Instance();
    if (!consent) {
        rf::Log::Exception(std::runtime_error("NullReferenceException: no UMP is registered; ads stay off"));
        return;
    }
    // The consent callback holds this shared state and not the manager, because it may run off the
    // frame thread or after the manager has gone.
    std::shared_ptr<Startup> startup = startup_;
    StartCoroutine(consent->DOGatherConsent(ConsentSuccess(this),
                                            [startup](bool value) { OnConsentCallback(startup, value); }));
}

// The reference is taken by value, so it lives in the coroutine's own frame and is checked when
// the routine runs. The wait at the end is also what makes this function a coroutine.
rf::Routine GameAds::ConsentSuccess(rf::Ref<GameAds> self) {
    if (GameAds* manager = self.Get()) {
        rf::Log::Info("ConsentSuccess ");
        manager->InitAd();
    }
    co_await rf::NextFrame{};
}

// May run on the consent SDK's thread.
void GameAds::OnConsentCallback(const std::shared_ptr<Startup>& startup, bool value) {
    rf::Log::Info("OnConsentCallback ");
    // Only once the consent SDK allows ad requests: a form that failed to load leaves no
    // consent, and then no advert may be asked for in this run.
    if (!value) {
        rf::Log::Warning("The consent SDK does not allow ad requests: the ad SDK is not initialised.");
        return;
    }
    InitAd(startup);
}

// Any thread. The test and the claim are one atomic step, so the SDK is initialised once
// whichever of the consent completion and the follow-up routine comes first.
void GameAds::InitAd(const std::shared_ptr<Startup>& startup) {
    // `exchange` returns the old value: the first caller gets false and goes on, a second gets
    // true and returns. The claim is made before the network test, so a missing network is warned
    // about once and not on each call.
    if (startup->initialize.load() || startup->initializing.exchange(true)) return;
    if (!startup->network) {
        rf::Log::Warning("No ad network: no advert will be shown.");
        return;
    }
    // Two steps: the SDK's completion may come on its own thread, so it only queues work, and the
    // manager reference is read later on the frame thread.
    startup->network->Initialize([startup](const rf::InitializationStatus&) {
        ToFrameThread([startup] {
            if (GameAds* manager = startup->manager.Get()) manager->SdkInitialized();
        });
    });
}

void GameAds::SdkInitialized() {
    rf::Log::Info("Mobile ads SDK initialized.");
    LoadAllAds();
    // Set before the held-back banner is shown: ShowBanner tests whether initialisation is done
    // and would otherwise just note the wish again.
    startup_->initialize = true;
    if (_bannerWanted) ShowBanner();
}

// This first app-open advert is shown as soon as it arrives. The reloads after a close or failure
// pass no callback and so only fill the slot.
void GameAds::LoadAllAds() {
    LoadInterstitialAd();
    LoadAppOpenAd([self = rf::Ref<GameAds>(this)] {
        if (GameAds* manager = self.Get()) manager->ShowAppOpenAd(nullptr);
    });
    LoadRewardAd();
}

// ------------------------------------------------------------------- app-open

void GameAds::LoadAppOpenAd(std::function<void()> onLoadDone) {
    // The old advert goes before the request is made, so the slot is empty while loading and
    // IsOpenAdAvailable answers false until the new one arrives.
    if (_appOpenAd) {
        _appOpenAd->Destroy();
        _appOpenAd.reset();
    }
    rf::Log::Info("Loading the app open ad.");
    if (!startup_->network) return;
    startup_->network->LoadAd(
        rf::AdFormat::AppOpen, _adOpenId, rf::AdRequest{},
        [self = rf::Ref<GameAds>(this),
         onLoadDone = std::move(onLoadDone)](AdHandle ad, const std::optional<rf::LoadAdError>& error) {
            // The error is turned into text here because the reference belongs to the SDK's
            // callback, while the queued work runs later.
            OnFrame(self, [ad = std::move(ad), text = ErrorText(error), onLoadDone](GameAds& manager) {
                manager.AppOpenLoaded(ad, text, onLoadDone);
            });
        });
}

void GameAds::AppOpenLoaded(AdHandle ad, const std::string& errorText,
                            const std::function<void()>& onLoadDone) {
    if (!ad) {
        rf::Log::Warning("app open ad failed to load an ad with error : " + errorText);
        // Set on failure as well as success: it says that a load has ended, not that there is an
        // advert. The load callback is not called on this path.
        _appOpenLoaded = true;
        return;
    }
    rf::Log::Info("App open ad loaded with response : " + ad->GetResponseInfo().ToString());
    // The lifetime counts from the advert's arrival, not from the request.
    _expireTimeAppOpen = localTime() + kAppOpenLifetime;
    _appOpenAd = std::move(ad);
    AppOpen_RegisterEventHandlers(_appOpenAd);
    _appOpenLoaded = true;
    // Called last because it may show the advert at once, which needs the slot filled and the
    // event handlers attached.
    if (onLoadDone) onLoadDone();
}

bool GameAds::IsOpenAdAvailable() const {
    // The end time is exclusive: at the very moment of expiry the advert no longer counts as
    // available.
    return _appOpenAd && _appOpenAd->CanShowAd() && localTime() < _expireTimeAppOpen;
}

void GameAds::ShowAppOpenAd(std::function<void(bool)> callback) {
    // One full-screen advert at a time: a second one's failure would start game time while the
    // first is still on screen, and its completion must not replace the first one's.
    if (showing_) {
        if (callback) callback(false);
        return;
    }
    // Replaced even by an empty callback, so that a caller from an earlier showing is not told
    // about this one.
    onAppOpenCallback = std::move(callback);
    if (_appOpenAd && _appOpenAd->CanShowAd()) {
        rf::Log::Info("Showing app open ad.");
        isShowAds = true;
        // Recorded before Show, since an event is ignored unless its advert is the one on screen;
        // a failure reported straight away must find it here.
        Showing(_appOpenAd);
        _appOpenAd->Show();
        return;
    }
    isShowAds = false;
    if (onAppOpenCallback) onAppOpenCallback(false);
}

void GameAds::AppOpen_RegisterEventHandlers(const AdHandle& ad) {
    const rf::Ref<GameAds> self = this;
    // A weak reference: the handlers belong to the advert, and a strong one held in them would
    // keep the advert alive in a cycle.
    const AdWatch watch = ad;
    ad->SetEvents({
        .onAdFullScreenContentClosed =
            [self, watch] {
                OnFrame(self, [watch](GameAds& manager) {
                    // Drops an event that comes too late or twice: once a close or failure has
                    // cleared the advert on screen, a second event for it no longer matches.
                    if (manager.OnScreen(watch)) manager.AppOpenClosed();
                });
            },
        .onAdFullScreenContentFailed =
            [self, watch](const rf::AdError& error) {
                OnFrame(self, [watch, text = error.ToString()](GameAds& manager) {
                    if (manager.OnScreen(watch)) manager.AppOpenFailed(text);
                });
            },
    });
}

void GameAds::AppOpenClosed() {
    isShowAds = false;
    // Cleared before the callback, which may itself ask for an advert and would be refused while
    // one still counted as on screen.
    showing_.reset();
    rf::Log::Info("App open ad full screen content closed.");
    LoadAppOpenAd(nullptr);
    CallAppOpenCallback(true);
    ResetTimeInterAd();
}

// Reached from the SDK's failure event and from WatchForLostAdvert. It ends the showing in the
// same order as a close, but tells the callback false.
void GameAds::AppOpenFailed(const std::string& errorText) {
    rf::Log::Warning("App open ad failed to open full screen content with error : " + errorText);
    isShowAds = false;
    showing_.reset();
    LoadAppOpenAd(nullptr);
    CallAppOpenCallback(false);
    ResetTimeInterAd();
}

void GameAds::CallAppOpenCallback(bool shown) {
    // Kept after use; a copy, since the callback may show the next app-open advert.
    const std::function<void(bool)> callback = onAppOpenCallback;
    if (callback) callback(shown);
}

void GameAds::OnApplicationPause(bool paused) {
    OnAppStateChanged(paused ? AppState::Background : AppState::Foreground);
}

void GameAds::OnAppStateChanged(AppState state) {
    if (state != AppState::Foreground) return;
    // Coming back from an interstitial or rewarded advert can look like a return to the game. The
    // flag is used up by the first such return, so the next one may show an app-open advert again.
    if (isSkipOpenAdAfterIntersAd && _justShowInterAd) {
        _justShowInterAd = false;
        return;
    }
    // The clock counts from program start, so a return in the first moments of a run shows
    // nothing.
    if (IsOpenAdAvailable() && rf::Time::realtimeSinceStartup() > kResumeQuietSeconds) ShowAppOpenAd(nullptr);
}

// ------------------------------------------------------------------- banner

void GameAds::CreateBannerView() {
    rf::Log::Info("Creating banner view ");
    if (_bannerView) DestroyBannerView();
    const rf::AdSize size = rf::AdSize::LandscapeAnchoredAdaptive(rf::AdSize::kFullWidth);
    _bannerView = startup_->network->CreateBannerView(_adBannerId, size, rf::AdPosition::Bottom);
    // Attached before LoadBanner makes its request, so the result of the first load is not missed.
    Banner_RegisterReloadHandler(_bannerView);
}

void GameAds::DestroyBannerView() {
    if (!_bannerView) return;
    rf::Log::Info("Destroying banner view.");
    _bannerView->Destroy();
    _bannerView.reset();
}

void GameAds::LoadBanner() {
    // An existing view is kept and given another advert, so repeated calls do not pile up views.
    if (!_bannerView) CreateBannerView();
    rf::Log::Info("Loading banner ad.");
    _bannerView->LoadAd(rf::AdRequest{});
}

void GameAds::ShowBanner() {
    // Nothing may be asked of the network before consent allows it and the SDK is up: the
    // banner the first screens ask for comes once initialisation completes.
    if (!startup_->network || !Initialize()) {
        _bannerWanted = true;
        return;
    }
    _bannerWanted = false;
    if (!_bannerView) {
        // A new view is just loaded here. Show is for a view that already exists, such as one
        // HideBanner has hidden.
        LoadBanner();
        return;
    }
    rf::Log::Info("Showing banner view.");
    _bannerView->Show();
}

void GameAds::HideBanner() {
    // Withdraws a waiting wish too: a banner asked for and then hidden before the SDK is up does
    // not appear when initialisation completes.
    _bannerWanted = false;
    if (!_bannerView) return;
    rf::Log::Info("Hiding banner view.");
    _bannerView->Hide();
}

void GameAds::Banner_RegisterReloadHandler(const std::shared_ptr<rf::BannerView>& banner) {
    const rf::Ref<GameAds> self = this;
    const std::weak_ptr<rf::BannerView> watch = banner;
    // The line is put together on the calling thread and logged on the frame thread; if the
    // manager has gone by then, it is dropped.
    auto log = [self](std::string line) {
        OnFrame(self, [line = std::move(line)](GameAds&) { rf::Log::Info(line); });
    };
    banner->SetEvents({
        .onBannerAdLoaded =
            [log, watch] {
                // The view may have been destroyed before its event arrives; the line is then
                // logged without response details.
                const auto shown = watch.lock();
                log("Banner view loaded an ad with response : " +
                    (shown ? shown->GetResponseInfo().ToString() : std::string()));
            },
        .onBannerAdLoadFailed =
            [self](const rf::LoadAdError& error) {
                OnFrame(self, [text = error.ToString()](GameAds&) {
                    rf::Log::Warning("Banner view failed to load an ad with error : " + text);
                });
            },
        .onAdPaid =
            [log](const rf::AdValue& value) {
                // Printed as whole millionths of the currency unit, not converted: 2500 stands for
                // 0.0025.
                log("Banner view paid " + std::to_string(value.valueMicros) + " " + value.currencyCode + ".");
            },
        .onAdImpressionRecorded = [log] { log("Banner view recorded an impression."); },
        .onAdClicked =
            [self] {
                OnFrame(self, [](GameAds& manager) {
                    rf::Log::Info("Banner view was clicked.");
                    // A click takes the player to the advert, so the wait for the next
                    // interstitial starts over from here.
                    manager.ResetTimeInterAd();
                });
            },
        .onAdFullScreenContentOpened = [log] { log("Banner view full screen content opened."); },
        .onAdFullScreenContentClosed = [log] { log("Banner view full screen content closed."); },
    });
}

// ------------------------------------------------------------------- interstitial

void GameAds::LoadInterstitialAd() {
    if (_interstitialAd) {
        _interstitialAd->Destroy();
        _interstitialAd.reset();
    }
    rf::Log::Info("Loading the interstitial ad.");
    if (!startup_->network) return;
    startup_->network->LoadAd(
        rf::AdFormat::Interstitial, _adInterId, rf::AdRequest{},
        [self = rf::Ref<GameAds>(this)](AdHandle ad, const std::optional<rf::LoadAdError>& error) {
            OnFrame(self, [ad = std::move(ad), text = ErrorText(error)](GameAds& manager) {
                if (!ad) {
                    // The slot was emptied before the request and stays so until
                    // LoadInterstitialAd is called again; until then ShowInterstitialAd only
                    // warns.
                    rf::Log::Warning("interstitial ad failed to load an ad with error : " + text);
                    return;
                }
                rf::Log::Info("Interstitial ad loaded with response : " + ad->GetResponseInfo().ToString());
                manager._interstitialAd = ad;
                manager.Inter_RegisterReloadHandler(ad);
            });
        });
}

bool GameAds::ConditionShowInterAd() const {
    // Time since the last start plus time saved from earlier counts. With an interval of 60, a
    // start at 100 and 20 saved, the advert is allowed from 140 on: 40 + 20 = 60.
    const double elapsed = rf::Time::realtimeSinceStartup() - time_count_inter_ad + time_count_wait;
    return elapsed >= double(time_inter_ad);
}

void GameAds::ShowInterstitialAd() {
    // Too early is not an error: the call returns without a log line or any change of state.
    if (!ConditionShowInterAd()) return;
    if (showing_) return; // one full-screen advert at a time
    if (_interstitialAd && _interstitialAd->CanShowAd()) {
        rf::Log::Info("Showing interstitial ad.");
        isShowAds = true;
        // Read by OnAppStateChanged, so that the return from this advert need not bring up an
        // app-open one.
        _justShowInterAd = true;
        Showing(_interstitialAd);
        _interstitialAd->Show();
        return;
    }
    isShowAds = false;
    rf::Log::Warning("Interstitial ad is not ready yet.");
}

void GameAds::Inter_RegisterReloadHandler(const AdHandle& ad) {
    const rf::Ref<GameAds> self = this;
    const AdWatch watch = ad;
    ad->SetEvents({
        .onAdFullScreenContentClosed =
            [self, watch] {
                OnFrame(self, [watch](GameAds& manager) {
                    if (manager.OnScreen(watch)) manager.InterClosed();
                });
            },
        .onAdFullScreenContentFailed =
            [self, watch](const rf::AdError& error) {
                OnFrame(self, [watch, text = error.ToString()](GameAds& manager) {
                    if (manager.OnScreen(watch)) manager.InterFailed(text);
                });
            },
    });
}

void GameAds::InterClosed() {
    isShowAds = false;
    showing_.reset();
    rf::Log::Info("Interstitial Ad full screen content closed.");
    LoadInterstitialAd();
    // The interval is counted from the close, so time spent watching does not count towards the
    // next interstitial.
    ResetTimeInterAd();
}

void GameAds::InterFailed(const std::string& errorText) {
    rf::Log::Warning("Interstitial ad failed to open full screen content with error : " + errorText);
    isShowAds = false;
    showing_.reset();
    LoadInterstitialAd();
    ResetTimeInterAd();
}

// Saves the time counted so far and starts again from now. A first call at 10 saves 0; a second at
// 40 saves 30; at 50 the elapsed time is 10 + 30 = 40, the same as if counting had not been
// restarted. A first-time call throws the saved time away.
void GameAds::StartCountInterAd(bool is_first_time) {
    const double now = rf::Time::realtimeSinceStartup();
    if (is_first_time)
        time_count_wait = 0.0;
    else
        time_count_wait += now - time_count_inter_ad;
    time_count_inter_ad = now;
}

void GameAds::ResetTimeInterAd() {
    time_count_inter_ad = rf::Time::realtimeSinceStartup();
    // The saved time must go as well, or waiting done before this advert would shorten the wait
    // for the next.
    time_count_wait = 0.0;
}

// ------------------------------------------------------------------- interstitial-open

void GameAds::LoadInterstitialOpenAd() {
    if (_interstitialOpenAd) {
        _interstitialOpenAd->Destroy();
        _interstitialOpenAd.reset();
    }
    rf::Log::Info("Loading the interstitial open ad.");
    if (!startup_->network) return;
    // Asked for in the same format as the ordinary interstitial; the unit identifier is what tells
    // the two apart.
    startup_->network->LoadAd(
        rf::AdFormat::Interstitial, _adInterOpenId, rf::AdRequest{},
        [self = rf::Ref<GameAds>(this)](AdHandle ad, const std::optional<rf::LoadAdError>& error) {
            OnFrame(self, [ad = std::move(ad), text = ErrorText(error)](GameAds& manager) {
                if (!ad) {
                    rf::Log::Warning("interstitial ad failed to load an ad with error : " + text);
                } else {
                    rf::Log::Info("Interstitial open ad loaded with response : " +
                                  ad->GetResponseInfo().ToString());
                    manager._interstitialOpenAd = ad;
                }
                // Set after either outcome, so code waiting for the load to end is not held up by
                // a failure.
                manager._interstitialOpenLoaded = true;
            });
        });
}

bool GameAds::IsInterstitialOpenAvaiable() const {
    return _interstitialOpenAd && _interstitialOpenAd->CanShowAd();
}

void GameAds::ShowInterstitialOpenAd() {
    if (IsInterstitialOpenAvaiable()) {
        rf::Log::Info("Showing interstitial open ad.");
        _interstitialOpenAd->Show();
        return;
    }
    rf::Log::Warning("Interstitial ad is not ready yet.");
}

// ------------------------------------------------------------------- rewarded

void GameAds::LoadRewardAd() {
    if (_rewardAd) {
        _rewardAd->Destroy();
        _rewardAd.reset();
    }
    if (!startup_->network) return;
    startup_->network->LoadAd(
        rf::AdFormat::Rewarded, _adRewardId, rf::AdRequest{},
        [self = rf::Ref<GameAds>(this)](AdHandle ad, const std::optional<rf::LoadAdError>&) {
            if (!ad) return; // the slot stays empty: nothing reloads it
            OnFrame(self, [ad = std::move(ad)](GameAds& manager) {
                manager._rewardAd = ad;
                // Attached once the slot is filled and before ShowRewardAd can run on this thread,
                // so the impression that decides the reward is not missed.
                manager.Reward_RegisterReloadHandler(ad);
            });
        });
}

void GameAds::ShowRewardAd(std::function<void(bool)> onComplete) {
    if (!showing_ && _rewardAd && _rewardAd->CanShowAd()) {
        rf::Log::Info("Showing reward ad.");
        _rewardAdComplete = std::move(onComplete);
        isShowAds = true;
        _justShowInterAd = true;
        // Cleared for each showing, so an impression left from the last advert cannot earn this
        // one's reward.
        _rewardImpression = false;
        Showing(_rewardAd);
        // It only logs: the reward goes by the impression.
        _rewardAd->Show([self = rf::Ref<GameAds>(this)](const rf::AdReward& reward) {
            OnFrame(self, [line = "Rewarded ad granted a reward: " + Amount(reward.amount) + " " +
                                  reward.type](GameAds&) { rf::Log::Info(line); });
        });
        return;
    }
    _rewardAdComplete = nullptr;
    if (!showing_) isShowAds = false; // another advert on screen keeps game time stopped
    _rewardImpression = false;
    if (onComplete) onComplete(false);
    rf::Log::Warning("Reward ad is not ready yet.");
}

void GameAds::Reward_RegisterReloadHandler(const AdHandle& ad) {
    const rf::Ref<GameAds> self = this;
    const AdWatch watch = ad;
    ad->SetEvents({
        .onAdFullScreenContentClosed =
            [self, watch] {
                OnFrame(self, [watch](GameAds& manager) {
                    if (manager.OnScreen(watch)) manager.RewardClosed();
                });
            },
        .onAdFullScreenContentFailed =
            [self, watch](const rf::AdError& error) {
                OnFrame(self, [watch, text = error.ToString()](GameAds& manager) {
                    if (manager.OnScreen(watch)) manager.RewardFailed(text);
                });
            },
        .onAdImpressionRecorded =
            [self, watch] {
                OnFrame(self, [watch](GameAds& manager) {
                    // An impression counts just for the advert now on screen; a late one from an
                    // earlier advert must not earn a reward.
                    if (!manager.OnScreen(watch)) return;
                    manager._rewardImpression = true;
                    rf::Log::Info("Rewarded ad recorded an impression.");
                });
            },
    });
}

// The completion gets true if an impression was recorded during the showing and false if not. The
// advert on screen is cleared first, so a completion that asks for another advert is not refused
// on its account.
void GameAds::RewardClosed() {
    isShowAds = false;
    showing_.reset();
    rf::Log::Info("Reward Ad full screen content closed.");
    CompleteReward();
    LoadRewardAd();
    ResetTimeInterAd();
}

void GameAds::RewardFailed(const std::string& errorText) {
    rf::Log::Warning("Reward ad failed to open full screen content with error : " + errorText);
    isShowAds = false;
    showing_.reset();
    // Failure does not by itself mean no reward: an advert that recorded its impression and then
    // got lost still completes with true.
    CompleteReward();
    LoadRewardAd();
    ResetTimeInterAd();
}

void GameAds::CompleteReward() {
    // A copy: the completion may ask for the next rewarded advert, which replaces it.
    const std::function<void(bool)> complete = _rewardAdComplete;
    if (complete) complete(_rewardImpression);
}

// ------------------------------------------------------------------- the advert on screen

bool GameAds::OnScreen(const AdWatch& ad) const {
    // The first test matters: with nothing on screen and the watched advert gone, both sides would
    // be null and compare equal.
    return showing_ && showing_ == ad.lock();
}

void GameAds::Showing(const AdHandle& ad) {
    showing_ = ad;
    // Kept beside the handle so that WatchForLostAdvert can pick the right failure path.
    showingFormat_ = ad->format();
    lostSince_ = -1.0;
    lostFrames_ = 0;
}

void GameAds::Update() {
    WatchForLostAdvert();
}

// A close or failure that never reaches the manager would leave game time stopped for ever:
// once the network has had no advert on screen for a while, the manager takes it as failed.
void GameAds::WatchForLostAdvert() {
    // Both counters start again whenever the network reports an advert on screen, so the absence
    // must be unbroken to count.
    if (!showing_ || !startup_->network || startup_->network->IsFullScreenAdShown()) {
        lostSince_ = -1.0;
        lostFrames_ = 0;
        return;
    }
    const double now = rf::Time::realtimeSinceStartup();
    // A negative value means no absence is being timed; the first frame without an advert sets the
    // start.
    if (lostSince_ < 0.0) lostSince_ = now;
    // Both limits must be reached. If they were 10 frames and 2 seconds, one stalled frame of 5
    // seconds would not be enough, nor would 10 quick frames in 0.2 seconds. The frame is counted
    // first, so it counts whichever test holds the method back.
    if (++lostFrames_ < kLostAdvertFrames || now - lostSince_ < kLostAdvertSeconds) return;
    const std::string text = "the advert left the screen without closing";
    // Each failure path clears the advert on screen, which ends this watch; if the real event
    // still comes later, OnScreen no longer matches it.
    switch (showingFormat_) {
    case rf::AdFormat::AppOpen:
        AppOpenFailed(text);
        break;
    case rf::AdFormat::Rewarded:
        RewardFailed(text);
        break;
    case rf::AdFormat::Interstitial:
    // Showing is called here with app-open, interstitial and rewarded adverts, so the banner case
    // just completes the switch.
    case rf::AdFormat::Banner:
        InterFailed(text);
        break;
    }
}

} // namespace game
