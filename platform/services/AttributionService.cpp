/*
 * Plays an attribution SDK in two steps: InitSdk judges the key and app id and keeps the
 * receiver's name, then StartSdk draws a delay and schedules DeliverResults on the frame thread,
 * which calls the receiver by name through Send. The mutex guards the debug flag, the random
 * source and what InitSdk stored; the settings are const and are read without it.
 */
#include "platform/services/AttributionService.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Messages.hpp"

namespace rf {

AttributionService::AttributionService(ServiceScheduler& scheduler, AttributionSettings settings,
                                       uint64_t seed)
    : scheduler_(scheduler), settings_(std::move(settings)), random_(seed) {}

AttributionService::~AttributionService() {
    // Scheduled deliveries capture this and were posted with it as their owner, so they are
    // cancelled by that owner before the members go.
    scheduler_.CancelOwner(this);
}

void AttributionService::SetIsDebug(bool debug) {
    std::lock_guard guard(mutex_);
    debug_ = debug;
}

void AttributionService::Debug(std::string_view line) const {
    bool on;
    {
        // Takes the non-recursive mutex itself, so callers must release it before calling Debug;
        // the flag is copied so that logging happens outside the lock.
        std::lock_guard guard(mutex_);
        on = debug_;
    }
    if (on) Log::Info("attribution: " + std::string(line));
}

void AttributionService::InitSdk(std::string_view devKey, std::string_view appId,
                                 std::string_view receiverObjectName) {
    {
        std::lock_guard guard(mutex_);
        initialised_ = true;
        // An empty key or id is refused even if the configured one is empty too. The verdict is
        // only stored; the receiver hears of it after a start.
        accepted_ =
            !devKey.empty() && !appId.empty() && devKey == settings_.devKey && appId == settings_.appId;
        receiver_ = std::string(receiverObjectName);
    }
    Debug(receiverObjectName.empty() ? "initialised without a receiver" : "initialised with a receiver");
}

void AttributionService::StartSdk() {
    bool accepted = false;
    std::string receiver;
    // Stays negative when InitSdk has not run, which is how the check below the lock tells an
    // ignored start.
    double seconds = -1.0;
    {
        std::lock_guard guard(mutex_);
        if (initialised_) {
            ++starts_;
            accepted = accepted_;
            receiver = receiver_;
            seconds = settings_.conversion.Draw(random_);
        }
    }
    if (seconds < 0.0) {
        Debug("start ignored: the SDK was not initialised");
        return;
    }
    Debug("started");
    // Results are delivered by name on the frame thread, as the engine's messaging does.
    scheduler_.After(
        seconds, ServiceScheduler::Thread::Frame,
        [this, accepted, receiver = std::move(receiver)] { DeliverResults(accepted, receiver); }, this);
}

// A refused key ends the delivery after one failure message. Otherwise the conversion result goes
// first and the app-open result second, even if the conversion failed: Failure with app-open
// Success sends onConversionDataFail, then onAppOpenAttribution. None sends no app-open message.
void AttributionService::DeliverResults(bool accepted, const std::string& receiver) {
    if (receiver.empty()) {
        Debug("conversion data ready; no receiver registered");
        return;
    }
    if (!accepted) {
        Debug("conversion data refused by the server");
        Send(receiver, "onConversionDataFail",
             "Failed to get conversion data: the dev key or app id was not accepted (403 Forbidden)");
        return;
    }
    if (settings_.conversionOutcome == AttributionOutcome::Failure)
        Send(receiver, "onConversionDataFail",
             "Failed to get conversion data: the attribution server did not answer (simulated)");
    else
        Send(receiver, "onConversionDataSuccess", settings_.conversionData);
    if (settings_.appOpenAttribution == AttributionOutcome::Success)
        Send(receiver, "onAppOpenAttribution", settings_.attributionData);
    else if (settings_.appOpenAttribution == AttributionOutcome::Failure)
        Send(receiver, "onAppOpenAttributionFailure",
             "App-open attribution failed: no link data (simulated)");
    Debug("results delivered");
}

void AttributionService::Send(const std::string& receiver, std::string_view method,
                              std::string_view text) const {
    // Pumped on the frame thread of the engine the services are installed in.
    if (!Engine::TryGet()) return;
    SendMessage(receiver, method, text);
}

void AttributionService::LogLine(std::string_view tag, std::string_view text) const {
    Log::Info(std::string(tag) + ": " + std::string(text));
}

bool AttributionService::IsStarted() const {
    std::lock_guard guard(mutex_);
    return starts_ > 0;
}

} // namespace rf
