#pragma once
// The values the simulated ad network hands the game: requests, errors, response information,
// paid values, rewards, banner sizes and the events of each advert. Errors and response
// information are meant to be used through their text form; neither ever holds a unit id.
#include "platform/services/AdSettings.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rf {

// An ad request. The game's requests are always empty: no keywords, no extras.
struct AdRequest {};

struct ResponseInfo {
    std::string responseId;
    std::string adapterClassName;
    std::string slot; // the game's slot name, never the unit id
    std::string ToString() const;
};

struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    std::string ToString() const;
};

struct LoadAdError : AdError {
    ResponseInfo responseInfo;
    std::string ToString() const;
};

struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    int64_t valueMicros = 0;
    std::string currencyCode;
    Precision precision = Precision::Estimated;
};

struct AdReward {
    double amount = 0.0;
    std::string type;
};

struct InitializationStatus {
    // Adapter name and its state ("Ready").
    std::vector<std::pair<std::string, std::string>> adapters;
};

// Density-independent pixels. The simulated screen is 411 of them wide, as a common phone is.
struct AdSize {
    static constexpr int kFullWidth = -1; // the width of the safe area
    int width = 320;
    int height = 50;
    // The anchored adaptive size of a phone held in landscape: a strip 50 high.
    static AdSize LandscapeAnchoredAdaptive(int width) { return {width, 50}; }
};

enum class AdPosition { Top, Bottom };

class FullScreenAd;
class BannerView;

using InitializationCompletion = std::function<void(const InitializationStatus& status)>;
// Exactly one of the two is set.
using AdLoadCompletion =
    std::function<void(std::shared_ptr<FullScreenAd> ad, const std::optional<LoadAdError>& error)>;
using RewardCallback = std::function<void(const AdReward& reward)>;

// Raised on the services' worker thread.
struct FullScreenAdEvents {
    std::function<void()> onAdFullScreenContentOpened = {};
    std::function<void()> onAdFullScreenContentClosed = {};
    std::function<void(const AdError&)> onAdFullScreenContentFailed = {};
    std::function<void(const AdValue&)> onAdPaid = {};
    std::function<void()> onAdImpressionRecorded = {};
};

// Raised on the services' worker thread. A click opens a landing page that the simulation
// closes at once, so "opened" and "closed" follow every "clicked".
struct BannerEvents {
    std::function<void()> onBannerAdLoaded = {};
    std::function<void(const LoadAdError&)> onBannerAdLoadFailed = {};
    std::function<void(const AdValue&)> onAdPaid = {};
    std::function<void()> onAdImpressionRecorded = {};
    std::function<void()> onAdClicked = {};
    std::function<void()> onAdFullScreenContentOpened = {};
    std::function<void()> onAdFullScreenContentClosed = {};
};

// What the full-screen overlay draws.
struct ShownAdView {
    bool shown = false;
    AdFormat format = AdFormat::Interstitial;
    AdSlot slot = AdSlot::Interstitial;
    double shownAt = 0.0; // service clock
    double watchSeconds = 0.0;
    bool rewardEarned = false;
};

// What the banner strip draws.
struct BannerViewState {
    bool visible = false;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
};

} // namespace rf
