/*
 * Simulates a consent SDK: it keeps status, privacy requirement and answer, stores them, and runs
 * one form at a time. Update waits a drawn delay and FinishUpdate then sets the status; a form
 * request passes through LoadForm and ShowPage, and Choose moves between pages or ends the form
 * through DismissLocked. Changeable state is guarded by mutex_, which is not recursive, so it is
 * released before LoadForm is called and before a completion runs. Each page change raises
 * generation_, which tells the overlay to redraw.
 */
#include "platform/services/ConsentService.hpp"

#include "platform/core/Log.hpp"

#include <array>
#include <utility>

namespace rf {
namespace {

// Error codes of the simulated SDK.
constexpr int kNetworkError = 2;
constexpr int kFormUnavailable = 3;
constexpr int kInvalidOperation = 4;

// The three name tables are indexed by enum value, so their order must match the enums; the names
// are also what the store holds, so renaming one makes older files read as the fallback.
constexpr std::array<std::string_view, 4> kStatusNames{"Unknown", "NotRequired", "Required", "Obtained"};
constexpr std::array<std::string_view, 3> kPrivacyNames{"Unknown", "NotRequired", "Required"};
constexpr std::array<std::string_view, 3> kAnswerNames{"", "consented", "declined"};

// Keys of consent.json.
constexpr std::string_view kStatusKey = "consentStatus";
constexpr std::string_view kPrivacyKey = "privacyOptions";
constexpr std::string_view kAnswerKey = "answer";

// The position found becomes the enum value: "Required" sits at index 2 of kStatusNames and gives
// ConsentStatus::Required. A name not in the table gives the fallback.
template <class E, size_t N>
E FromName(const std::array<std::string_view, N>& names, std::string_view name, E fallback) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return E(i);
    return fallback;
}

} // namespace

std::string_view ConsentStatusName(ConsentStatus status) {
    return kStatusNames[size_t(status)];
}

std::string_view PrivacyOptionsName(PrivacyOptionsRequirementStatus status) {
    return kPrivacyNames[size_t(status)];
}

ConsentService::ConsentService(ServiceScheduler& scheduler, ConsentSettings settings,
                               std::filesystem::path file, uint64_t seed)
    : scheduler_(scheduler), settings_(std::move(settings)), store_(std::move(file)), random_(seed) {
    LoadStored();
}

ConsentService::~ConsentService() {
    // Queued work captures this, so it has to be withdrawn before the members go. Completions
    // still waiting are queued under the same owner.
    scheduler_.CancelOwner(this);
}

// Takes no lock because it runs from the constructor alone, before another thread can hold the
// service.
void ConsentService::LoadStored() {
    status_ = FromName(kStatusNames, store_.GetString(kStatusKey), ConsentStatus::Unknown);
    privacy_ =
        FromName(kPrivacyNames, store_.GetString(kPrivacyKey), PrivacyOptionsRequirementStatus::Unknown);
    answer_ = FromName(kAnswerNames, store_.GetString(kAnswerKey), ConsentAnswer::None);
    // An obtained status without an answer cannot have come from this service: ask again.
    if (status_ == ConsentStatus::Obtained && answer_ == ConsentAnswer::None)
        status_ = ConsentStatus::Unknown;
    // Nothing stored: the run may begin as a later start of a player who has answered.
    if (answer_ == ConsentAnswer::None && settings_.answer != ConsentAnswer::None) {
        // With geography EEA and answer "declined" the service starts as Obtained, privacy
        // Required, so ads may be requested before any update. These values stay in memory until
        // something calls SaveLocked.
        const bool eea = settings_.geography == ConsentGeography::EEA;
        answer_ = settings_.answer;
        status_ = eea ? ConsentStatus::Obtained : ConsentStatus::NotRequired;
        privacy_ =
            eea ? PrivacyOptionsRequirementStatus::Required : PrivacyOptionsRequirementStatus::NotRequired;
    }
}

// The caller holds mutex_, so the three values written belong together.
void ConsentService::SaveLocked() {
    store_.SetString(kStatusKey, ConsentStatusName(status_));
    store_.SetString(kPrivacyKey, PrivacyOptionsName(privacy_));
    store_.SetString(kAnswerKey, kAnswerNames[size_t(answer_)]);
    store_.Save(); // a failure is logged by the store; the answer still holds for this run
}

bool ConsentService::CanRequestAds() const {
    std::lock_guard guard(mutex_);
    return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

ConsentStatus ConsentService::GetConsentStatus() const {
    std::lock_guard guard(mutex_);
    return status_;
}

PrivacyOptionsRequirementStatus ConsentService::GetPrivacyOptionsRequirementStatus() const {
    std::lock_guard guard(mutex_);
    return privacy_;
}

ConsentAnswer ConsentService::Answer() const {
    std::lock_guard guard(mutex_);
    return answer_;
}

ConsentFormPage ConsentService::ShownPage() const {
    std::lock_guard guard(mutex_);
    return page_;
}

void ConsentService::Deliver(double seconds, ServiceScheduler::Thread thread, std::function<void()> work) {
    scheduler_.After(seconds, thread, std::move(work), this);
}

void ConsentService::Complete(ConsentCompletion completion, std::optional<FormError> error) {
    if (!completion) return;
    // Even an immediate result goes through the scheduler, so completions arrive on the worker
    // thread whichever path produced them.
    Deliver(0.0, ServiceScheduler::Thread::Worker,
            [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

void ConsentService::Update(const ConsentRequestParameters& parameters, ConsentCompletion completion) {
    double seconds;
    {
        // The random source is shared with LoadForm, so drawing from it needs the lock.
        std::lock_guard guard(mutex_);
        seconds = settings_.update.Draw(random_);
    }
    Deliver(seconds, ServiceScheduler::Thread::Worker,
            [this, parameters, completion = std::move(completion)] { FinishUpdate(parameters, completion); });
}

void ConsentService::FinishUpdate(const ConsentRequestParameters& parameters,
                                  const ConsentCompletion& completion) {
    // settings_ is const and needs no lock. A failed update leaves status_ alone, so a status
    // cached from an earlier run still answers CanRequestAds.
    if (settings_.updateError) {
        if (completion)
            completion(FormError{kNetworkError, "Error updating consent information: the consent "
                                                "server could not be reached (simulated)."});
        return;
    }
    {
        std::lock_guard guard(mutex_);
        ConsentGeography where = settings_.geography;
        // Debug settings with geography Disabled change nothing: the configured geography stands.
        if (parameters.consentDebugSettings) {
            const DebugGeography debug = parameters.consentDebugSettings->debugGeography;
            if (debug == DebugGeography::EEA) where = ConsentGeography::EEA;
            if (debug == DebugGeography::NotEEA) where = ConsentGeography::NotEEA;
        }
        // In the EEA with no answer this gives Required, and with a stored "declined" Obtained.
        // The under-age tag gives NotRequired even there, while privacy below still becomes
        // Required because it looks at geography alone.
        const ConsentStatus status = where == ConsentGeography::NotEEA || parameters.tagForUnderAgeOfConsent
                                         ? ConsentStatus::NotRequired
                                     : answer_ != ConsentAnswer::None ? ConsentStatus::Obtained
                                                                      : ConsentStatus::Required;
        const auto privacy = where == ConsentGeography::EEA ? PrivacyOptionsRequirementStatus::Required
                                                            : PrivacyOptionsRequirementStatus::NotRequired;
        // The file is written only when something differs, so repeated updates with the same
        // outcome cost no save.
        if (status != status_ || privacy != privacy_) {
            status_ = status;
            privacy_ = privacy;
            SaveLocked();
        }
    }
    // Called after the guard's scope has ended, because the completion may call CanRequestAds or
    // ask for a form, and both lock mutex_.
    if (completion) completion(std::nullopt);
}

// Status becomes Unknown, so CanRequestAds is false until an update or an answer changes it. The
// answer from the settings is not applied again, as that happens only at construction.
void ConsentService::Reset() {
    std::lock_guard guard(mutex_);
    status_ = ConsentStatus::Unknown;
    privacy_ = PrivacyOptionsRequirementStatus::Unknown;
    answer_ = ConsentAnswer::None;
    store_.DeleteAll();
    store_.Save();
}

void ConsentService::LoadAndShowConsentFormIfRequired(ConsentCompletion completion) {
    std::unique_lock lock(mutex_);
    if (status_ != ConsentStatus::Required) {
        lock.unlock();
        Complete(std::move(completion), std::nullopt); // nothing to ask: done at once
        return;
    }
    // LoadForm locks mutex_ itself; holding it here would deadlock.
    lock.unlock();
    LoadForm(FormKind::Consent, std::move(completion));
}

void ConsentService::ShowPrivacyOptionsForm(ConsentCompletion completion) {
    std::unique_lock lock(mutex_);
    if (privacy_ != PrivacyOptionsRequirementStatus::Required) {
        lock.unlock();
        Complete(std::move(completion),
                 FormError{kInvalidOperation, "Privacy options are not required for this user."});
        return;
    }
    lock.unlock();
    LoadForm(FormKind::PrivacyOptions, std::move(completion));
}

void ConsentService::LoadForm(FormKind kind, ConsentCompletion completion) {
    std::unique_lock lock(mutex_);
    // Checked before the delay is drawn, so a refused request does not advance the random source.
    if (formBusy_) {
        lock.unlock();
        Complete(std::move(completion),
                 FormError{kInvalidOperation, "A consent form is already being shown."});
        return;
    }
    const double seconds = settings_.formLoad.Draw(random_);
    // The failure path leaves formBusy_ false, so another form can be requested even before this
    // error is delivered.
    if (settings_.formError) {
        lock.unlock();
        Deliver(seconds, ServiceScheduler::Thread::Worker, [completion = std::move(completion)] {
            if (completion)
                completion(FormError{kFormUnavailable, "The consent form could not be loaded (simulated)."});
        });
        return;
    }
    // Set at the request rather than when the page appears, so a second request during the load
    // delay is refused and cannot overwrite formCompletion_.
    formBusy_ = true;
    formKind_ = kind;
    formCompletion_ = std::move(completion);
    const ConsentFormPage page =
        kind == FormKind::Consent ? ConsentFormPage::Consent : ConsentFormPage::Options;
    lock.unlock();
    // Shown on the frame thread: the overlay is made of scene objects.
    Deliver(seconds, ServiceScheduler::Thread::Frame, [this, page] { ShowPage(page); });
}

void ConsentService::ShowPage(ConsentFormPage page) {
    std::lock_guard guard(mutex_);
    page_ = page;
    // Raised after page_ and under the same lock, so a reader that sees the new generation and
    // then asks for the page gets this page or a later one.
    generation_.fetch_add(1, std::memory_order_release);
}

// A choice that does not belong to the current page is ignored. Manage options leads from Consent
// to Options; Close there returns to Consent, or for the privacy-options form dismisses it with
// the answer unchanged.
void ConsentService::Choose(ConsentChoice choice) {
    std::unique_lock lock(mutex_);
    if (page_ == ConsentFormPage::None) return;
    switch (choice) {
    case ConsentChoice::ManageOptions:
        if (page_ != ConsentFormPage::Consent) return;
        page_ = ConsentFormPage::Options;
        generation_.fetch_add(1, std::memory_order_release);
        return;
    case ConsentChoice::Close:
        if (page_ != ConsentFormPage::Options) return;
        if (formKind_ == FormKind::Consent) {
            page_ = ConsentFormPage::Consent; // the consent form needs an answer
            generation_.fetch_add(1, std::memory_order_release);
            return;
        }
        DismissLocked(lock);
        return;
    case ConsentChoice::Consent:
    case ConsentChoice::DoNotConsent:
        answer_ = choice == ConsentChoice::Consent ? ConsentAnswer::Consented : ConsentAnswer::Declined;
        status_ = ConsentStatus::Obtained;
        // Saved before the form is dismissed, so the answer has been handed to the store by the
        // time the completion is queued.
        SaveLocked();
        DismissLocked(lock);
        return;
    }
}

// Expects the lock held and returns with it released, so callers must not touch guarded state
// afterwards.
void ConsentService::DismissLocked(std::unique_lock<std::mutex>& lock) {
    page_ = ConsentFormPage::None;
    formBusy_ = false;
    generation_.fetch_add(1, std::memory_order_release);
    ConsentCompletion completion = std::move(formCompletion_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    formCompletion_ = nullptr;
    lock.unlock();
    Complete(std::move(completion), std::nullopt);
}

} // namespace rf
