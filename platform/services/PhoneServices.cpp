/*
 * Joins consent, adverts and attribution to one scheduler and drives them from the frame. Pump
 * runs the scheduler before the overlays' Sync, so what a completion changes can be shown in the
 * same pass.
 */
#include "platform/services/PhoneServices.hpp"

namespace rf {
namespace {

std::filesystem::path InDataDir(const std::filesystem::path& dataDir, const char* name) {
    // An empty folder gives an empty path, not a bare file name in the working directory.
    return dataDir.empty() ? std::filesystem::path() : dataDir / name;
}

// Each service draws from a stream of its own, so consent draws never shift advert draws.
uint64_t Stream(uint64_t seed, uint64_t service) {
    // Multiplying by an odd constant is one-to-one in 64 bits, so different service numbers give
    // different results for the same seed.
    return seed ^ (service * 0x9E3779B97F4A7C15ull);
}

} // namespace

PhoneServices::PhoneServices(PhoneServicesDesc desc)
    : scheduler_(desc.workerThread),
      consent_(scheduler_, std::move(desc.consent),
               desc.keepConsent ? InDataDir(desc.dataDir, kConsentFile) : std::filesystem::path(),
               Stream(desc.seed, 1)),
      ads_(scheduler_, std::move(desc.ads), InDataDir(desc.dataDir, kAdLogFile), Stream(desc.seed, 2)),
      attribution_(scheduler_, std::move(desc.attribution), Stream(desc.seed, 3)), consentForm_(consent_),
      advert_(ads_), banner_(ads_) {}

PhoneServices::~PhoneServices() {
    // Runs while all members are still alive; they are destroyed afterwards in reverse order, the
    // scheduler last.
    scheduler_.DropAll();
}

bool PhoneServices::IsModalShown() const {
    return consent_.ShownPage() != ConsentFormPage::None || ads_.IsFullScreenAdShown();
}

void PhoneServices::Advance(float /*dt*/, float /*unscaledDt*/) {
    Pump(Time::realtimeSinceStartup());
}

void PhoneServices::Pump(double now) {
    scheduler_.Pump(now);
    consentForm_.Sync();
    advert_.Sync();
    banner_.Sync();
}

} // namespace rf
