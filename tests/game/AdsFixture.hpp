#pragma once
// The real game scene on the simulated phone services (consent form, adverts, banner), with
// short fixed latencies and adverts, the ad log and the consent answer in a folder of its own,
// and taps on the overlays' buttons through the real pointer path.
#include "ScreensFixture.hpp"
#include "game/ads/GameAds.hpp"
#include "game/consent/UMP.hpp"
#include "platform/services/PhoneServices.hpp"
#include "support/TempDir.hpp"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace game {
// The ad manager's consent completion and InitAd, as the consent SDK's thread and the
// follow-up routine reach them.
struct GameAdsProbe {
    static std::function<void(bool)> ConsentCompletion(GameAds& ads) {
        return [startup = ads.startup_](bool value) { GameAds::OnConsentCallback(startup, value); };
    }
    static void InitAd(GameAds& ads) { ads.InitAd(); }
    static rf::Routine ConsentSuccess(GameAds& ads) { return GameAds::ConsentSuccess(&ads); }
};
} // namespace game

namespace adstest {

// Identifiers a run is configured with; none may appear in anything the run writes.
inline const char* const kUnitIds[rf::kAdSlotCount] = {
    "ca-app-pub-5555666677778888/2000000001", "ca-app-pub-5555666677778888/2000000002",
    "ca-app-pub-5555666677778888/2000000003", "ca-app-pub-5555666677778888/2000000004",
    "ca-app-pub-5555666677778888/2000000005"};

// Settings with short, fixed latencies and adverts: a load takes 0.1 s, an advert 2 s.
inline rf::PhoneServicesDesc QuickServices(const std::filesystem::path& dir) {
    rf::PhoneServicesDesc desc;
    desc.dataDir = dir;
    desc.seed = 11;
    desc.ads.initialize = rf::Latency::Fixed(0.1);
    desc.ads.impressionSeconds = 0.5;
    for (size_t i = 0; i < rf::kAdSlotCount; ++i) {
        desc.ads.slots[i].unitId = kUnitIds[i];
        desc.ads.slots[i].load = rf::Latency::Fixed(0.1);
        desc.ads.slots[i].watchSeconds = 2.0;
    }
    desc.consent.update = rf::Latency::Fixed(0.1);
    desc.consent.formLoad = rf::Latency::Fixed(0.1);
    return desc;
}

// Every log line of a test, for the texts the ad manager and the consent flow write.
struct LogLines {
    std::mutex lock; // the SDKs' callbacks log from their thread
    std::vector<std::string> lines;
    int token = 0;
    LogLines() {
        token = rf::Log::AddListener([this](const rf::LogMessage& line) {
            std::lock_guard guard(lock);
            lines.push_back(std::string(line.type == rf::LogType::Error ? "error: " : "") +
                            std::string(line.message));
        });
    }
    ~LogLines() { rf::Log::RemoveListener(token); }
    int Count(const std::string& text) {
        std::lock_guard guard(lock);
        int count = 0;
        for (const std::string& line : lines) count += line == text;
        return count;
    }
};

struct AdsWorld : screenstest::ScreensWorld {
    std::filesystem::path dir; // consent.json and ads.jsonl
    rf::PhoneServicesDesc desc;
    std::unique_ptr<rf::PhoneServices> services;
    LogLines log;

    // configure changes the settings before the services start and the scene loads. A second
    // world on the same folder is a later start of the program. manager: an ad manager made
    // (with a consent flow) before the scene loads, so the scene's own copies remove themselves.
    struct Manager {
        game::GameAdsDesc ads;
        game::UMPDesc consent;
    };
    template <class Configure>
    AdsWorld(const std::filesystem::path& folder, Configure&& configure,
             std::optional<Manager> manager = std::nullopt)
        : ScreensWorld(false), dir(folder), desc(QuickServices(folder)) {
        rf::Log::SetConsoleLevel(rf::LogType::Error);
        configure(desc);
        services = std::make_unique<rf::PhoneServices>(desc);
        harness.engine.AddModule(services.get());
        if (manager) {
            harness.scene().CreateObject("TestUMP").AddComponent<game::UMP>(manager->consent);
            harness.scene().CreateObject("TestGameAds").AddComponent<game::GameAds>(manager->ads);
        }
        LoadGameScene();
    }
    explicit AdsWorld(const std::filesystem::path& folder)
        : AdsWorld(folder, [](rf::PhoneServicesDesc&) {}) {}
    ~AdsWorld() {
        harness.engine.Shutdown();
        harness.engine.RemoveModule(services.get());
        services.reset();
        rf::Log::SetConsoleLevel(rf::LogType::Info);
    }

    game::GameAds& ads() { return *game::GameAds::Get(); }
    rf::ConsentFormOverlay& form() { return services->consentForm(); }
    rf::AdOverlay& advert() { return services->advert(); }

    void Seconds(double seconds) { Step(int(seconds * 60.0 + 0.5)); }
    void TapRect(const std::optional<rf::Rect>& rect) {
        ASSERT_TRUE(rect.has_value()) << "nothing to tap";
        Tap(rect->center());
    }
    // The form comes up and the player answers it.
    void Answer(rf::ConsentChoice choice = rf::ConsentChoice::Consent) {
        ASSERT_TRUE(StepUntil([&] { return form().shown(); })) << "no consent form";
        TapRect(form().ButtonRect(choice));
    }
    // The advert on screen runs to its end and the player closes it.
    void WatchAndClose() {
        ASSERT_TRUE(StepUntil([&] { return advert().finished(); })) << "no advert ran to its end";
        TapRect(advert().CloseButtonRect());
        Step(2); // the close reaches the manager through the dispatcher
    }
    void CloseNow() {
        ASSERT_TRUE(advert().shown());
        TapRect(advert().CloseButtonRect());
        Step(2);
    }

    // "call load rewarded", "event closed interstitial", ... in file order.
    std::vector<std::string> AdLog() const {
        std::vector<std::string> out;
        const auto file = dir / rf::PhoneServices::kAdLogFile;
        if (!std::filesystem::exists(file)) return out;
        std::istringstream in(rf::test::ReadFile(file));
        for (std::string text; std::getline(in, text);) {
            const nlohmann::json line = nlohmann::json::parse(text);
            std::string entry = line.contains("call") ? "call " + line["call"].get<std::string>()
                                                      : "event " + line["event"].get<std::string>();
            if (line.contains("slot")) entry += " " + line["slot"].get<std::string>();
            out.push_back(entry);
        }
        return out;
    }
    int AdLogCount(const std::string& entry) const {
        int count = 0;
        for (const std::string& line : AdLog()) count += line == entry;
        return count;
    }
};

} // namespace adstest
