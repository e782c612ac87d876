#pragma once
// The consent flow: asks the consent SDK whether the player's consent for advertising must be
// gathered, shows the SDK's consent form when it must, and then lets the ad manager go on.
// It also offers the SDK's privacy-options form and a reset of the stored consent.
//
// The SDK answers on a thread of its own. Its callbacks only set the flags below (atomic),
// call the gathering's completion and hand the follow-up routine to the frame thread through
// the main-thread dispatcher; the gathering routine itself polls the flags once per frame.
#include "game/common/SingleInstance.hpp"
#include "platform/core/Core.hpp"
#include "platform/services/ConsentService.hpp"
#include "platform/ui/Button.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace game {

struct UMPDesc {
    rf::Ref<rf::Button> buttonReset{}; // optional: a click forgets the stored consent
    // A developer's switch: forget the stored answer at the start of every gathering that has
    // a follow-up, so the form comes back on every start. Players keep their answer.
    bool resetConsentOnGather = false;

    void VisitRefs(rf::RefVisitor& visit) { visit(buttonReset); }
};

class UMP : public rf::Behaviour<UMP>, private UMPDesc {
public:
    explicit UMP(const UMPDesc& desc = {});
    const UMPDesc& desc() const { return *this; }

    // The registered consent flow; reads empty before the first one and once it is destroyed.
    static UMP* Instance() { return instance.Get(); }

    // A gathering has run to its normal end.
    bool Initialize() const { return _initialize; }
    // The consent update or the consent form reported an error; never cleared.
    bool HasUnknownError() const { return flags_->hasUnknownError.load(); }
    // The consent SDK's last answer to whether ads may be requested.
    bool CanRequestAds() const { return flags_->canRequestAds.load(); }

    // Builds the gathering routine; the caller starts it on its own object. onCanRequestAd runs
    // once ads may be requested; consentSuccessAction (either may be empty) is called at most
    // once, after the consent form step, with the refreshed CanRequestAds.
    rf::Routine DOGatherConsent(rf::Routine onCanRequestAd, std::function<void(bool)> consentSuccessAction);
    // Shows the privacy-options form. When it is dismissed (on the frame thread) the button, if
    // given and alive, becomes interactable exactly when privacy options are required, and
    // onComplete receives the error's message, or nothing.
    void ShowPrivacyOptionsForm(rf::Ref<rf::Button> privacyButton,
                                std::function<void(const std::optional<std::string>&)> onComplete);
    // Forgets the stored consent; CanRequestAds keeps its value until the next form step.
    void ResetConsentInformation();

    void Awake() override;
    void Start() override;
    void VisitRefs(rf::RefVisitor& visit) override { UMPDesc::VisitRefs(visit); }

protected:
    std::string logPrefix = "UMP ";
    rf::Routine OnCanRequestAd; // the follow-up of the latest gathering
    bool isChecking() const { return flags_->isChecking.load(); }

private:
    // What the SDK's callbacks share with the component: they may run on the SDK's thread,
    // and outlive it.
    struct Flags {
        std::atomic<bool> isChecking{false};
        std::atomic<bool> canRequestAds{false};
        std::atomic<bool> hasUnknownError{false};
    };
    struct Gathering;

    static rf::Routine Gather(rf::Routine onCanRequestAd, std::function<void(bool)> consentSuccessAction);
    static void OnConsentInfoUpdated(const std::shared_ptr<Gathering>& gathering,
                                     const std::optional<rf::FormError>& error);
    static void OnConsentFormDismissed(const std::shared_ptr<Gathering>& gathering,
                                       const std::optional<rf::FormError>& error);
    rf::ConsentRequestParameters RequestParameters() const;
    std::string Status() const;

    static inline SingleInstance<UMP> instance;
    std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
    rf::ConsentService* consent_ = nullptr; // the SDK; outlives every component
    bool _initialize = false;
};

} // namespace game
