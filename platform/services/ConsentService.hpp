#pragma once
// The consent SDK, simulated. The game asks it to update the consent information, then to
// load and show the consent form if one is required; the player answers the form in a modal
// overlay (ConsentFormOverlay) and the answer is kept in <data-dir>/consent.json, written
// atomically like the preferences, so the next start already knows it.
//
// Completions are raised on the services' worker thread at a deterministic point of a frame
// (see ServiceScheduler); a completion may call back into the service from there. Every
// query may be made from any thread.
//
// How the game uses it (the consent flow):
//   ConsentService& consent = services.consent();
//   bool before = consent.CanRequestAds();           // cached from the last run
//   consent.Update(parameters, [&](const std::optional<FormError>& error) {
//       if (error) { /* log error->message */ return; }
//       if (consent.CanRequestAds()) { /* hand the follow-up to the frame thread */ return; }
//       consent.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& formError) {
//           bool canRequest = consent.CanRequestAds(); /* call the completion */ });
//   });
//
// Rules of the simulation:
// - The update decides the status from the geography in the settings, or from the debug
//   geography of the request when it carries debug settings (this desktop counts as a test
//   device, as an emulator does). In the EEA the status is required until the player has
//   answered, then obtained; elsewhere, or for a request tagged under the age of consent, it
//   is not required. Privacy options are required exactly in the EEA.
// - Ads may be requested once the status is obtained or not required, whichever answer the
//   player gave ("Do not consent" still allows limited adverts, as the real SDK does).
// - Reset forgets the stored answer and status: the next update in the EEA asks again.
#include "platform/core/Prefs.hpp"
#include "platform/core/Random.hpp"
#include "platform/services/ConsentSettings.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rf {

// The values are the consent SDK's.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class PrivacyOptionsRequirementStatus { Unknown = 0, NotRequired = 1, Required = 2 };
std::string_view ConsentStatusName(ConsentStatus status);                    // "Unknown", "NotRequired", ...
std::string_view PrivacyOptionsName(PrivacyOptionsRequirementStatus status); // "Unknown", "NotRequired", ...

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> consentDebugSettings;
};

struct FormError {
    int errorCode = 0;
    std::string message;
};
using ConsentCompletion = std::function<void(const std::optional<FormError>& error)>;

enum class ConsentFormPage { None, Consent, Options };
// The form's buttons: "Consent", "Do not consent", "Manage options" (consent page), "Close"
// (options page: back to the consent page, or dismiss the privacy-options form unchanged).
enum class ConsentChoice { Consent, DoNotConsent, ManageOptions, Close };

class ConsentService {
public:
    // Reads the stored answer from `file` (a missing file: nothing answered yet; a corrupt
    // one is set aside with a warning). `seed` starts the service's own random source.
    ConsentService(ServiceScheduler& scheduler, ConsentSettings settings, std::filesystem::path file,
                   uint64_t seed);
    ~ConsentService();
    ConsentService(const ConsentService&) = delete;
    ConsentService& operator=(const ConsentService&) = delete;

    // The SDK's side.
    bool CanRequestAds() const;
    ConsentStatus GetConsentStatus() const;
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const;
    void Update(const ConsentRequestParameters& parameters, ConsentCompletion completion);
    void Reset();
    void LoadAndShowConsentFormIfRequired(ConsentCompletion completion);
    void ShowPrivacyOptionsForm(ConsentCompletion completion);

    // The player's side: what the overlay shows and what its buttons do (frame thread).
    ConsentFormPage ShownPage() const;
    // Changes whenever the page shown changes, so a view redraws only then.
    uint64_t FormGeneration() const { return generation_.load(std::memory_order_acquire); }
    void Choose(ConsentChoice choice);
    ConsentAnswer Answer() const;

    const ConsentSettings& settings() const { return settings_; }
    const std::filesystem::path& file() const { return store_.File(); }

private:
    enum class FormKind { Consent, PrivacyOptions };

    void Deliver(double seconds, ServiceScheduler::Thread thread, std::function<void()> work);
    void Complete(ConsentCompletion completion, std::optional<FormError> error);
    void FinishUpdate(const ConsentRequestParameters& parameters, const ConsentCompletion& completion);
    void LoadForm(FormKind kind, ConsentCompletion completion);
    void ShowPage(ConsentFormPage page);
    void DismissLocked(std::unique_lock<std::mutex>& lock);
    void SaveLocked();
    void LoadStored();

    ServiceScheduler& scheduler_;
    const ConsentSettings settings_;

    mutable std::mutex mutex_;
    PrefsStore store_;
    RandomSource random_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    PrivacyOptionsRequirementStatus privacy_ = PrivacyOptionsRequirementStatus::Unknown;
    ConsentAnswer answer_ = ConsentAnswer::None;
    // A form from the moment it is asked for until the player dismisses it.
    bool formBusy_ = false;
    FormKind formKind_ = FormKind::Consent;
    ConsentFormPage page_ = ConsentFormPage::None;
    ConsentCompletion formCompletion_;
    std::atomic<uint64_t> generation_{0};
};

} // namespace rf
