#include "game/consent/UMP.hpp"

#include "game/common/PhoneServicesLookup.hpp"
#include "game/services/MainThreadDispatcher.hpp"

#include <cctype>
#include <stdexcept>

namespace game {
namespace {

constexpr const char* kDefaultLogPrefix = "UMP ";

// The status as the log lines show it: the name in capitals, words run together.
std::string StatusText(const rf::ConsentService* consent) {
    std::string text(
        rf::ConsentStatusName(consent ? consent->GetConsentStatus() : rf::ConsentStatus::Unknown));
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool StillToAsk(const rf::ConsentService* consent) {
    const rf::ConsentStatus status = consent ? consent->GetConsentStatus() : rf::ConsentStatus::Unknown;
    return status == rf::ConsentStatus::Required || status == rf::ConsentStatus::Unknown;
}

} // namespace

// One gathering as the SDK's callbacks see it: everything they touch, kept alive by them.
struct UMP::Gathering {
    std::shared_ptr<Flags> flags;
    rf::ConsentService* consent;
    std::string logPrefix;
    rf::Routine followUp;
    std::function<void(bool)> consentSuccessAction;

    std::string Status() const { return StatusText(consent); }
};

UMP::UMP(const UMPDesc& desc) : UMPDesc(desc) {}

void UMP::Awake() {
    // The consent flow lives for the whole program: a copy a later scene brings removes itself.
    if (!instance.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true})) return;
    if (rf::PhoneServices* services = FindPhoneServices()) consent_ = &services->consent();
    // The follow-up is handed over from the SDK's thread, where no dispatcher can be made.
    MainThreadDispatcher::IsExist();
    if (buttonReset) buttonReset->onClick.AddListener([this] { ResetConsentInformation(); });
}

void UMP::Start() {
    if (instance.Get() != this) return; // a duplicate, already on its way out
    flags_->canRequestAds = consent_ && consent_->CanRequestAds();
}

std::string UMP::Status() const {
    return StatusText(consent_);
}

rf::ConsentRequestParameters UMP::RequestParameters() const {
    rf::ConsentRequestParameters parameters;
    if (!consent_) return parameters;
    // Debug geography and test devices are settings of the consent service, never code.
    const rf::ConsentSettings& settings = consent_->settings();
    if (settings.debugGeography != rf::DebugGeography::Disabled) {
        parameters.tagForUnderAgeOfConsent = false;
        parameters.consentDebugSettings =
            rf::ConsentDebugSettings{settings.debugGeography, settings.testDeviceIds};
    }
    return parameters;
}

rf::Routine UMP::DOGatherConsent(rf::Routine onCanRequestAd, std::function<void(bool)> consentSuccessAction) {
    return Gather(std::move(onCanRequestAd), std::move(consentSuccessAction));
}

// Works on the registered consent flow, looked up again after every wait: the routine runs on
// the caller's object and may outlive the component.
rf::Routine UMP::Gather(rf::Routine onCanRequestAd, std::function<void(bool)> consentSuccessAction) {
    UMP* ump = Instance();
    if (!ump) throw std::runtime_error(std::string(kDefaultLogPrefix) + "ConsentController NULL");
    if (ump->isChecking()) {
        rf::Log::Error(ump->logPrefix + ump->Status() + " CHECKING");
        co_return;
    }
    ump->OnCanRequestAd = onCanRequestAd;
    ump->flags_->isChecking = true;
    auto gathering = std::make_shared<Gathering>(Gathering{ump->flags_, ump->consent_, ump->logPrefix,
                                                           onCanRequestAd, std::move(consentSuccessAction)});
    if (!gathering->consent) {
        rf::Log::Warning(gathering->logPrefix + "no consent SDK: ads are not requested");
        gathering->flags->isChecking = false;
        co_return;
    }
    // The stored answer is kept: wiping it at every start would lose the player's choice and
    // bring the form back on every other start.
    if (onCanRequestAd.IsValid() && ump->resetConsentOnGather) gathering->consent->Reset();
    const rf::ConsentRequestParameters parameters = ump->RequestParameters();

    rf::Log::Info(gathering->logPrefix + gathering->Status() + " --> UPDATE");
    gathering->consent->Update(parameters, [gathering](const std::optional<rf::FormError>& error) {
        OnConsentInfoUpdated(gathering, error);
    });
    rf::Log::Info(gathering->logPrefix + gathering->Status() + " --> WAIT!");
    while (gathering->flags->isChecking && StillToAsk(gathering->consent)) co_await rf::EndOfFrame{};
    rf::Log::Info(gathering->logPrefix + gathering->Status());

    ump = Instance();
    if (!ump) co_return;
    if (gathering->flags->canRequestAds && ump->OnCanRequestAd.IsValid())
        co_await rf::Routine(ump->OnCanRequestAd);
    if ((ump = Instance())) ump->_initialize = true;
}

// The SDK's thread: flags, the hand-over of the follow-up, or the form step.
void UMP::OnConsentInfoUpdated(const std::shared_ptr<Gathering>& gathering,
                               const std::optional<rf::FormError>& error) {
    Flags& flags = *gathering->flags;
    if (error) {
        rf::Log::Error(gathering->logPrefix + gathering->Status() + " --> " + error->message);
        flags.isChecking = false;
        flags.hasUnknownError = true;
        return;
    }
    if (flags.canRequestAds) {
        rf::Log::Info(gathering->logPrefix + "Update " + gathering->Status() +
                      " -- Consent has already been gathered or not required");
        flags.isChecking = false;
        if (!gathering->followUp.IsValid()) return;
        try {
            MainThreadDispatcher::Enqueue(gathering->followUp);
        } catch (const std::exception& handOver) {
            rf::Log::Exception(handOver); // the gathering routine still runs the follow-up itself
        }
        return;
    }
    rf::Log::Info(gathering->logPrefix + gathering->Status() + " --> LOAD AND SHOW ConsentForm If Required");
    gathering->consent->LoadAndShowConsentFormIfRequired(
        [gathering](const std::optional<rf::FormError>& formError) {
            OnConsentFormDismissed(gathering, formError);
        });
}

// The SDK's thread, once the form step is over (a form answered, none needed, or an error).
void UMP::OnConsentFormDismissed(const std::shared_ptr<Gathering>& gathering,
                                 const std::optional<rf::FormError>& error) {
    Flags& flags = *gathering->flags;
    if (error) {
        rf::Log::Error(gathering->logPrefix + gathering->Status() + " --> " + error->message);
        flags.hasUnknownError = true;
    } else {
        rf::Log::Info(gathering->logPrefix + gathering->Status() + " --> LOAD AND SHOW SUCCESS");
    }
    const bool canRequestAds = gathering->consent->CanRequestAds();
    flags.canRequestAds = canRequestAds;
    flags.isChecking = false;
    if (gathering->consentSuccessAction) gathering->consentSuccessAction(canRequestAds);
}

void UMP::ShowPrivacyOptionsForm(rf::Ref<rf::Button> privacyButton,
                                 std::function<void(const std::optional<std::string>&)> onComplete) {
    rf::Log::Info(logPrefix + "Showing privacy options form...");
    if (!consent_) {
        if (onComplete) onComplete(std::string("no consent SDK"));
        return;
    }
    rf::ConsentService* consent = consent_;
    std::string prefix = logPrefix;
    consent->ShowPrivacyOptionsForm([=](const std::optional<rf::FormError>& error) {
        // The button is a scene object: the rest happens on the frame thread, with values only.
        std::optional<std::string> message;
        if (error) message = error->message;
        const bool required =
            consent->GetPrivacyOptionsRequirementStatus() == rf::PrivacyOptionsRequirementStatus::Required;
        try {
            MainThreadDispatcher::Enqueue([=] {
                if (message) {
                    rf::Log::Error(prefix + "Showing privacy options form - ERROR " + *message);
                } else {
                    if (rf::Button* button = privacyButton.Get()) button->interactable = required;
                    rf::Log::Info(prefix + "Showing privacy options form - SUCCESS");
                }
                if (onComplete) onComplete(message);
            });
        } catch (const std::exception& handOver) {
            rf::Log::Exception(handOver);
        }
    });
}

void UMP::ResetConsentInformation() {
    if (consent_) consent_->Reset();
}

} // namespace game
