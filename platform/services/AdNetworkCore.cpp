/*
 * Simulates an advert network: outcomes of loads and shows come from settings and random draws and
 * reach the game after a delay. A request takes the lock, logs the call, settles the outcome and
 * queues work on the scheduler. The queued work locks again, updates state and logs the event,
 * then releases the lock before calling the game. The one full-screen advert on screen is held in
 * shown_ with its tickets and reward callback; banners are held weakly in banners_. Changes to
 * what the player sees bump a generation counter that a viewer can poll. Methods ending in Locked
 * expect the caller to hold mutex_.
 */
#include "platform/services/AdNetworkCore.hpp"

#include "platform/services/BannerView.hpp"
#include "platform/services/FullScreenAd.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace rf {
namespace {

constexpr const char* kDomain = "com.ringfall.simulated-ads";
constexpr const char* kAdapter = "SimulatedAdapter";

// Load error codes of the simulated network.
constexpr int kInvalidRequest = 1;
constexpr int kNetworkError = 2;
constexpr int kNoFill = 3;
// Show error codes.
constexpr int kAdReused = 1;
constexpr int kAnotherAdShowing = 3;
constexpr int kShowFailed = 4;

enum class LoadOutcome { Filled, Invalid, NetworkError, NoFill };

// Builds the error for a load that did not fill. Both callers rule out Filled first, so its place
// beside NoFill only completes the switch.
LoadAdError LoadError(LoadOutcome outcome, ResponseInfo response) {
    LoadAdError error;
    error.domain = kDomain;
    error.responseInfo = std::move(response);
    switch (outcome) {
    case LoadOutcome::Invalid:
        error.code = kInvalidRequest;
        error.message = "Invalid request: the ad unit is not one of this app's units for this format.";
        break;
    case LoadOutcome::NetworkError:
        error.code = kNetworkError;
        error.message = "Network error: the request did not reach the ad server (simulated).";
        break;
    case LoadOutcome::NoFill:
    case LoadOutcome::Filled:
        error.code = kNoFill;
        error.message = "No fill: the network had no advert for this request.";
        break;
    }
    return error;
}

// Show and load errors share one domain and their numbers overlap: 3 means no fill for a load but
// another advert on screen for a show. A code can only be read together with the kind of request
// that failed.
AdError ShowError(int code, std::string message) {
    return AdError{code, kDomain, std::move(message)};
}

} // namespace

AdNetworkCore::AdNetworkCore(ServiceScheduler& scheduler, AdSettings settings, std::filesystem::path logFile,
                             uint64_t seed)
    : scheduler_(scheduler), settings_(std::move(settings)), log_(std::move(logFile)), random_(seed) {
    // Room for four handles without reallocating; it is not a limit on the number of banners.
    banners_.reserve(4);
}

// Queued work holds this as a raw pointer, so whatever is still waiting has to be cancelled before
// the members go.
AdNetworkCore::~AdNetworkCore() {
    scheduler_.CancelOwner(this);
}

// Tags the work with this as owner, which is what CancelOwner matches in the destructor. Show
// calls it with mutex_ held and passes work that locks mutex_ again, so the scheduler must not run
// the work inside the call.
void AdNetworkCore::Deliver(double seconds, std::function<void()> work) {
    scheduler_.After(seconds, ServiceScheduler::Thread::Worker, std::move(work), this);
}

// Same as Deliver, for work that may have to be cancelled by itself. The ticket fields use 0 for
// "nothing pending".
ServiceScheduler::Ticket AdNetworkCore::DeliverTicket(double seconds, std::function<void()> work) {
    return scheduler_.After(seconds, ServiceScheduler::Thread::Worker, std::move(work), this);
}

// Gives each response its own serial number, so the lock must be held. The first id is
// rf-sim-000001; past 999999 the number simply grows wider, and even 20 digits fit the buffer.
ResponseInfo AdNetworkCore::NextResponseLocked(AdSlot slot) {
    char id[32];
    std::snprintf(id, sizeof id, "rf-sim-%06llu", static_cast<unsigned long long>(nextResponse_++));
    return ResponseInfo{id, kAdapter, std::string(AdSlotName(slot))};
}

void AdNetworkCore::Initialize(InitializationCompletion completion) {
    double seconds;
    {
        std::lock_guard guard(mutex_);
        log_.Call(Now(), "initialize");
        seconds = settings_.initialize.Draw(random_);
        if (settings_.initNeverCompletes) return; // the completion is never called
    }
    // The flag is set on delivery rather than in the call, and before the completion runs, so a
    // game that asks IsInitialized from its completion gets true.
    Deliver(seconds, [this, completion = std::move(completion)] {
        {
            std::lock_guard guard(mutex_);
            initialized_ = true;
            log_.Initialized(Now());
        }
        if (completion) completion(InitializationStatus{{{kAdapter, "Ready"}}});
    });
}

bool AdNetworkCore::IsInitialized() const {
    std::lock_guard guard(mutex_);
    return initialized_;
}

// Settles the outcome at once and reports it later. A unit that matches no slot of the format
// keeps the initial values: Invalid, with no delay. Banner is left without a slot on purpose of
// the format check, so asking for one here is an invalid request; banners load through LoadBanner.
void AdNetworkCore::Load(AdFormat format, std::string_view unitId, AdLoadCompletion completion) {
    std::optional<AdSlot> slot;
    double seconds = 0.0;
    LoadOutcome outcome = LoadOutcome::Invalid;
    {
        std::lock_guard guard(mutex_);
        if (format != AdFormat::Banner) slot = settings_.SlotForUnit(format, unitId);
        log_.Call(Now(), "load", format, slot);
        if (slot) {
            const AdSlotSettings& config = settings_.slot(*slot);
            seconds = config.load.Draw(random_);
            // With a fillRate of 0.25, a draw of 0.2 fills and a draw of 0.25 does not. loadError
            // overrides even a successful draw.
            const bool filled = random_.Value() < config.fillRate; // drawn whatever the switches say
            outcome = config.loadError ? LoadOutcome::NetworkError
                      : filled         ? LoadOutcome::Filled
                                       : LoadOutcome::NoFill;
        }
    }
    Deliver(seconds, [this, format, slot, outcome, completion = std::move(completion)] {
        // An invalid request has no slot, so it gets a response with an empty id and uses up no
        // serial number. Other failures are numbered like fills.
        if (outcome != LoadOutcome::Filled) {
            LoadAdError error;
            {
                std::lock_guard guard(mutex_);
                error = LoadError(outcome,
                                  slot ? NextResponseLocked(*slot) : ResponseInfo{"", kAdapter, "unknown"});
                log_.Event(Now(), "load failed", format, slot, {.error = error.message});
            }
            if (completion) completion(nullptr, error);
            return;
        }
        std::shared_ptr<FullScreenAd> ad;
        {
            std::lock_guard guard(mutex_);
            // Filled is set only where a slot was found, so the dereference holds. The advert gets
            // a weak pointer because shown_ owns the advert while it is on screen, and a strong
            // one back would form a cycle. weak_from_this needs the core itself to be owned by a
            // shared_ptr.
            ad = std::make_shared<FullScreenAd>(weak_from_this(), format, *slot, NextResponseLocked(*slot));
            log_.Event(Now(), "loaded", format, slot);
        }
        if (completion) completion(ad, std::nullopt);
    });
}

bool AdNetworkCore::CanShow(const FullScreenAd& ad) const {
    std::lock_guard guard(mutex_);
    return !ad.used_ && !ad.destroyed_;
}

// An advert gets one attempt: used_ is set on the failing paths as well as on success, so a second
// call reports it as already shown. The tests run in order, so a used advert gets that error even
// while another is on screen. A destroyed advert is dropped without a log line or an event.
void AdNetworkCore::Show(const std::shared_ptr<FullScreenAd>& ad, RewardCallback onReward) {
    std::optional<AdError> failure;
    RewardCallback replaced; // destroyed outside the lock
    {
        std::lock_guard guard(mutex_);
        if (ad->destroyed_) return;
        log_.Call(Now(), "show", ad->format_, ad->slot_);
        const AdSlotSettings& config = settings_.slot(ad->slot_);
        if (ad->used_) {
            failure = ShowError(kAdReused, "The advert has already been shown.");
        } else if (shown_) {
            ad->used_ = true;
            failure = ShowError(kAnotherAdShowing, "Another full-screen advert is already on screen.");
        } else if (config.showError) {
            ad->used_ = true;
            failure = ShowError(kShowFailed, "The advert failed to show (simulated).");
        } else {
            ad->used_ = true;
            shown_ = ad;
            // The start time and the cleared reward flag are set under the same lock as shown_, so
            // ShownAd cannot return a mix of this advert and the previous one.
            shownAt_ = Now();
            replaced = std::exchange(onReward_, std::move(onReward));
            rewardEarned_ = false;
            Changed();
            // The opened event is queued because the lock is held here and event handlers are game
            // code, which may call back into the core.
            Deliver(0.0, [this, ad] {
                {
                    std::lock_guard inner(mutex_);
                    if (ad->destroyed_) return;
                    log_.Event(Now(), "full-screen content opened", ad->format_, ad->slot_);
                }
                ad->Raise(&FullScreenAdEvents::onAdFullScreenContentOpened);
            });
            // The game grants a rewarded advert's reward on its impression, and a reward is
            // earned only by watching to the end: a rewarded advert counts its impression then.
            const bool rewarded = ad->format_ == AdFormat::Rewarded;
            // A rewarded advert with watchSeconds of 10 counts its impression at 10 s, and other
            // formats after impressionSeconds. Closing the rewarded one at 6 s cancels both
            // tickets, so it brings no impression, no payment and no reward.
            impressionTicket_ =
                DeliverTicket(rewarded ? config.watchSeconds : settings_.impressionSeconds, [this, ad] {
                    {
                        std::lock_guard inner(mutex_);
                        // Compared under the lock, so work that runs after the advert was taken
                        // down records nothing and leaves the tickets of a newer advert alone.
                        if (shown_ != ad) return;
                        impressionTicket_ = 0;
                    }
                    // Called after the lock is released, since RecordImpression takes it again and
                    // std::mutex is not recursive.
                    RecordImpression(
                        ad->format_, ad->slot_,
                        [ad](const AdValue& value) { ad->Raise(&FullScreenAdEvents::onAdPaid, value); },
                        [ad] { ad->Raise(&FullScreenAdEvents::onAdImpressionRecorded); });
                });
            if (rewarded)
                rewardTicket_ = DeliverTicket(config.watchSeconds, [this, ad] {
                    RewardCallback callback;
                    AdReward reward;
                    {
                        std::lock_guard inner(mutex_);
                        if (shown_ != ad) return;
                        rewardTicket_ = 0;
                        rewardEarned_ = true;
                        Changed();
                        // Copied under the lock and called after it, so a close on another thread
                        // cannot empty the callback during the call.
                        callback = onReward_;
                        const AdSlotSettings& slot = settings_.slot(ad->slot_);
                        reward = {slot.rewardAmount, slot.rewardType};
                        log_.Event(Now(), "reward earned", ad->format_, ad->slot_,
                                   {.rewardAmount = reward.amount});
                    }
                    if (callback) callback(reward);
                });
        }
    }
    if (failure) FailShow(ad, *failure);
}

// Logs the impression and its payment together, then raises them in the same order. The caller
// supplies both callbacks, which lets full-screen adverts and banners share the bookkeeping. It
// locks mutex_ itself, so it must be called without it.
void AdNetworkCore::RecordImpression(AdFormat format, AdSlot slot,
                                     const std::function<void(const AdValue&)>& paid,
                                     const std::function<void()>& impression) {
    AdValue value;
    {
        std::lock_guard guard(mutex_);
        value = {settings_.slot(slot).paidMicros, settings_.currency, AdValue::Precision::Estimated};
        log_.Event(Now(), "impression", format, slot);
        log_.Event(Now(), "paid", format, slot,
                   {.valueMicros = value.valueMicros, .currency = value.currencyCode});
    }
    impression();
    paid(value);
}

// Queues the failure so that it arrives from the scheduler like the other show events. Destroying
// the advert before delivery suppresses it.
void AdNetworkCore::FailShow(const std::shared_ptr<FullScreenAd>& ad, AdError error) {
    Deliver(0.0, [this, ad, error = std::move(error)] {
        {
            std::lock_guard guard(mutex_);
            if (ad->destroyed_) return;
            log_.Event(Now(), "full-screen content failed", ad->format_, ad->slot_, {.error = error.message});
        }
        ad->Raise(&FullScreenAdEvents::onAdFullScreenContentFailed, error);
    });
}

// Clears the screen state without raising an event. onReward_ is left to the callers, which move
// it into a local that is destroyed after the lock is released.
void AdNetworkCore::TakeDownLocked() {
    if (impressionTicket_) scheduler_.Cancel(impressionTicket_);
    if (rewardTicket_) scheduler_.Cancel(rewardTicket_);
    impressionTicket_ = rewardTicket_ = 0;
    shown_.reset();
    Changed();
}

// Unlike CloseShownAd, this raises no closed event. Setting destroyed_ also silences the opened,
// closed and failed events still queued for the advert.
void AdNetworkCore::Destroy(FullScreenAd& ad) {
    // Declared before the guard, so it is destroyed after the guard unlocks. Destroying a callback
    // destroys its captures, and their destructors may call back into the core.
    RewardCallback dropped;
    std::lock_guard guard(mutex_);
    if (ad.destroyed_) return;
    ad.destroyed_ = true;
    log_.Call(Now(), "destroy", ad.format_, ad.slot_);
    if (shown_.get() == &ad) {
        TakeDownLocked();
        dropped = std::move(onReward_);
    }
}

bool AdNetworkCore::IsFullScreenAdShown() const {
    std::lock_guard guard(mutex_);
    return shown_ != nullptr;
}

// Returns a snapshot taken under one lock, or a default view when nothing is on screen. The values
// are positional and must follow the member order of ShownAdView.
ShownAdView AdNetworkCore::ShownAd() const {
    std::lock_guard guard(mutex_);
    if (!shown_) return {};
    return {
        true,         shown_->format_, shown_->slot_, shownAt_, settings_.slot(shown_->slot_).watchSeconds,
        rewardEarned_};
}

void AdNetworkCore::CloseShownAd() {
    std::shared_ptr<FullScreenAd> ad;
    RewardCallback dropped;
    {
        std::lock_guard guard(mutex_);
        if (!shown_) return;
        // Keeps the advert alive after TakeDownLocked releases shown_, until the closed event has
        // been raised.
        ad = shown_;
        TakeDownLocked();
        dropped = std::move(onReward_);
    }
    Deliver(0.0, [this, ad] {
        {
            std::lock_guard guard(mutex_);
            if (ad->destroyed_) return;
            log_.Event(Now(), "full-screen content closed", ad->format_, ad->slot_);
        }
        ad->Raise(&FullScreenAdEvents::onAdFullScreenContentClosed);
    });
}

// An unknown unit still yields a banner, but one without a slot; the error appears when LoadBanner
// reports an invalid request.
std::shared_ptr<BannerView> AdNetworkCore::CreateBanner(std::string_view unitId, AdSize size,
                                                        AdPosition position) {
    std::lock_guard guard(mutex_);
    const std::optional<AdSlot> slot = settings_.SlotForUnit(AdFormat::Banner, unitId);
    log_.Call(Now(), "create banner", AdFormat::Banner, slot);
    auto banner = std::make_shared<BannerView>(weak_from_this(), std::string(unitId), slot, size, position);
    // Expired handles are pruned here, so the list does not grow with banners the game has already
    // released.
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& b) { return b.expired(); });
    banners_.push_back(banner);
    return banner;
}

bool AdNetworkCore::VisibleLocked(const BannerView& banner) {
    return banner.loaded_ && !banner.hidden_ && !banner.destroyed_;
}

// Follows the same course as Load, but the result goes to the banner's events. The queued work
// keeps the banner alive, and a banner destroyed in the meantime gets neither event. A failed
// reload leaves loaded_ as it was, so an earlier fill stays on screen.
void AdNetworkCore::LoadBanner(const std::shared_ptr<BannerView>& banner) {
    double seconds = 0.0;
    LoadOutcome outcome = LoadOutcome::Invalid;
    const std::optional<AdSlot> slot = banner->slot_;
    {
        std::lock_guard guard(mutex_);
        if (banner->destroyed_) return;
        log_.Call(Now(), "load", AdFormat::Banner, slot);
        if (slot) {
            const AdSlotSettings& config = settings_.slot(*slot);
            seconds = config.load.Draw(random_);
            const bool filled = random_.Value() < config.fillRate;
            outcome = config.loadError ? LoadOutcome::NetworkError
                      : filled         ? LoadOutcome::Filled
                                       : LoadOutcome::NoFill;
        }
    }
    Deliver(seconds, [this, banner, slot, outcome] {
        if (outcome != LoadOutcome::Filled) {
            LoadAdError error;
            {
                std::lock_guard guard(mutex_);
                if (banner->destroyed_) return;
                error = LoadError(outcome,
                                  slot ? NextResponseLocked(*slot) : ResponseInfo{"", kAdapter, "unknown"});
                log_.Event(Now(), "load failed", AdFormat::Banner, slot, {.error = error.message});
            }
            banner->Raise(&BannerEvents::onBannerAdLoadFailed, error);
            return;
        }
        {
            std::lock_guard guard(mutex_);
            if (banner->destroyed_) return;
            // Read before loaded_ changes, because BannerVisibilityChangedLocked can only detect a
            // change by comparing with the earlier state.
            const bool wasVisible = VisibleLocked(*banner);
            banner->loaded_ = true;
            // Each fill can earn an impression of its own, even when the banner was already
            // visible and stays so.
            banner->impressionRecorded_ = false;
            banner->response_ = NextResponseLocked(*slot);
            log_.Event(Now(), "loaded", AdFormat::Banner, slot);
            BannerVisibilityChangedLocked(banner, wasVisible);
        }
        banner->Raise(&BannerEvents::onBannerAdLoaded);
    });
}

void AdNetworkCore::SetBannerHidden(const std::shared_ptr<BannerView>& banner, bool hidden) {
    std::lock_guard guard(mutex_);
    if (banner->destroyed_) return;
    log_.Call(Now(), hidden ? "hide banner" : "show banner", AdFormat::Banner, banner->slot_);
    const bool wasVisible = VisibleLocked(*banner);
    banner->hidden_ = hidden;
    BannerVisibilityChangedLocked(banner, wasVisible);
}

// Does the hiding part of BannerVisibilityChangedLocked itself, since that method needs a shared
// pointer and this one has a plain reference.
void AdNetworkCore::DestroyBanner(BannerView& banner) {
    std::lock_guard guard(mutex_);
    if (banner.destroyed_) return;
    log_.Call(Now(), "destroy", AdFormat::Banner, banner.slot_);
    const bool wasVisible = VisibleLocked(banner);
    banner.destroyed_ = true;
    if (banner.impressionTicket_) scheduler_.Cancel(banner.impressionTicket_);
    banner.impressionTicket_ = 0;
    if (wasVisible) Changed();
}

// Brings the order, the generation and the impression timer into line after a change. The caller
// passes the visibility from before the change.
void AdNetworkCore::BannerVisibilityChangedLocked(const std::shared_ptr<BannerView>& banner,
                                                  bool wasVisible) {
    const bool visible = VisibleLocked(*banner);
    if (visible != wasVisible) {
        // The banner that became visible last is in front. If A gets 1 and B gets 2, B is in
        // front; hiding A and showing it again gives it 3 and puts it on top.
        if (visible) banner->shownOrder_ = nextShownOrder_++;
        Changed();
    }
    // Hiding discards the time already counted, so showing the banner again starts the wait from
    // zero.
    if (!visible && banner->impressionTicket_) {
        scheduler_.Cancel(banner->impressionTicket_);
        banner->impressionTicket_ = 0;
    }
    // No new timer while one is running or once this fill has been counted. A banner without a
    // slot has no price to report.
    if (!visible || banner->impressionRecorded_ || banner->impressionTicket_ || !banner->slot_) return;
    // An impression counts once the strip has stayed on screen for the configured time.
    banner->impressionTicket_ = DeliverTicket(settings_.impressionSeconds, [this, banner] {
        {
            std::lock_guard guard(mutex_);
            // The ticket is spent once the work runs; clearing it lets a later change start a new
            // timer.
            banner->impressionTicket_ = 0;
            if (!VisibleLocked(*banner) || banner->impressionRecorded_) return;
            banner->impressionRecorded_ = true;
        }
        RecordImpression(
            AdFormat::Banner, *banner->slot_,
            [banner](const AdValue& value) { banner->Raise(&BannerEvents::onAdPaid, value); },
            [banner] { banner->Raise(&BannerEvents::onAdImpressionRecorded); });
    });
}

bool AdNetworkCore::BannerVisible(const BannerView& banner) const {
    std::lock_guard guard(mutex_);
    return VisibleLocked(banner);
}

ResponseInfo AdNetworkCore::BannerResponse(const BannerView& banner) const {
    std::lock_guard guard(mutex_);
    return banner.response_;
}

// Picks the visible banner with the highest shownOrder_, the same rule ClickBanner uses, so the
// strip drawn is the one a click reaches.
BannerViewState AdNetworkCore::VisibleBanner() const {
    std::lock_guard guard(mutex_);
    const BannerView* front = nullptr;
    for (const auto& weak : banners_)
        if (const auto banner = weak.lock(); banner && VisibleLocked(*banner))
            if (!front || banner->shownOrder_ > front->shownOrder_) front = banner.get();
    if (!front) return {};
    return {true, front->size_, front->position_};
}

// Does nothing when no banner is visible. The shared pointer keeps the chosen banner alive until
// delivery, where one click raises clicked, opened and closed in a row.
void AdNetworkCore::ClickBanner() {
    std::shared_ptr<BannerView> clicked;
    {
        std::lock_guard guard(mutex_);
        for (const auto& weak : banners_)
            if (auto banner = weak.lock(); banner && VisibleLocked(*banner))
                if (!clicked || banner->shownOrder_ > clicked->shownOrder_) clicked = std::move(banner);
        if (!clicked) return;
    }
    Deliver(0.0, [this, clicked] {
        {
            std::lock_guard guard(mutex_);
            if (clicked->destroyed_) return;
            log_.Event(Now(), "clicked", AdFormat::Banner, clicked->slot_);
        }
        clicked->Raise(&BannerEvents::onAdClicked);
        clicked->Raise(&BannerEvents::onAdFullScreenContentOpened);
        clicked->Raise(&BannerEvents::onAdFullScreenContentClosed);
    });
}

} // namespace rf
