#pragma once
// The simulated phone services on a headless engine with a manual clock and the interface
// module, as a run of the game installs them. Frames are 1/64 s long, so latencies that are
// multiples of it land on exact frames.
#include "platform/core/Messages.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/UiModule.hpp"
#include "support/EngineHarness.hpp"
#include "support/TempDir.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rftest {

inline constexpr double kFrame = 1.0 / 64.0;

// Identifiers a run is configured with; none may appear in anything the run writes.
inline const char* const kUnitIds[rf::kAdSlotCount] = {
    "ca-app-pub-1111222233334444/1000000001", "ca-app-pub-1111222233334444/1000000002",
    "ca-app-pub-1111222233334444/1000000003", "ca-app-pub-1111222233334444/1000000004",
    "ca-app-pub-1111222233334444/1000000005"};
inline const char* const kTestDevice = "33BE2250B43518CCDA7DE426D04EE231";
inline const char* const kDevKey = "DevKeyZq81xTTw0rPm";
inline const char* const kAttributionAppId = "app.test.attribution.id77";

inline const char* UnitOf(rf::AdSlot slot) {
    return kUnitIds[size_t(slot)];
}

struct AttributionMessage {
    std::string object, method, text;
    std::thread::id thread;
    uint64_t frame;
};

// A scene object's component that answers the attribution service's four methods by name and
// records every call.
struct AttributionReceiver : rf::Behaviour<AttributionReceiver> {
    std::vector<AttributionMessage>* log = nullptr;

    void onConversionDataSuccess(std::string_view text) { Record("onConversionDataSuccess", text); }
    void onConversionDataFail(std::string_view text) { Record("onConversionDataFail", text); }
    void onAppOpenAttribution(std::string_view text) { Record("onAppOpenAttribution", text); }
    void onAppOpenAttributionFailure(std::string_view text) { Record("onAppOpenAttributionFailure", text); }

    std::span<const rf::MessageMethod> MessageMethods() const override {
        static constexpr rf::MessageMethod kMethods[] = {
            rf::Answers<&AttributionReceiver::onConversionDataSuccess>("onConversionDataSuccess"),
            rf::Answers<&AttributionReceiver::onConversionDataFail>("onConversionDataFail"),
            rf::Answers<&AttributionReceiver::onAppOpenAttribution>("onAppOpenAttribution"),
            rf::Answers<&AttributionReceiver::onAppOpenAttributionFailure>("onAppOpenAttributionFailure"),
        };
        return kMethods;
    }

private:
    void Record(const char* method, std::string_view text) {
        if (log)
            log->push_back({gameObject().name(), method, std::string(text), std::this_thread::get_id(),
                            rf::Time::frameCount()});
    }
};

struct ServicesRig {
    rf::test::TempDir dir;
    rf::UiModule ui; // before the engine, which still calls its modules while shutting down
    EngineHarness h;
    rf::PhoneServicesDesc desc;
    std::unique_ptr<rf::PhoneServices> services;
    std::thread::id frameThread = std::this_thread::get_id();

    std::vector<AttributionMessage> messages; // what the attribution service sent by name

    ServicesRig() {
        for (size_t i = 0; i < rf::kAdSlotCount; ++i) {
            rf::AdSlotSettings& slot = desc.ads.slots[i];
            slot.unitId = kUnitIds[i];
            slot.load = rf::Latency::Fixed(0.25);
        }
        desc.ads.initialize = rf::Latency::Fixed(0.125);
        desc.consent.update = rf::Latency::Fixed(0.125);
        desc.consent.formLoad = rf::Latency::Fixed(0.125);
        desc.consent.testDeviceIds = {kTestDevice};
        desc.attribution.devKey = kDevKey;
        desc.attribution.appId = kAttributionAppId;
        desc.attribution.conversion = rf::Latency::Fixed(0.5);
        desc.dataDir = dir.Path();
        desc.seed = 7;
        h.engine.AddModule(&ui);
    }
    ~ServicesRig() { Stop(); }

    // Installs the services with the settings in `desc` (a later Start is a restart).
    rf::PhoneServices& Start() {
        Stop();
        services = std::make_unique<rf::PhoneServices>(desc);
        h.engine.AddModule(services.get());
        return *services;
    }
    void Stop() {
        if (!services) return;
        h.engine.RemoveModule(services.get());
        services.reset();
    }

    // A scene object of that name that records what the attribution service sends it.
    void Receiver(const char* name) {
        h.scene().CreateObject(name).AddComponent<AttributionReceiver>().log = &messages;
    }

    rf::AdNetwork& ads() { return services->ads(); }
    rf::ConsentService& consent() { return services->consent(); }

    void Step(int frames = 1) { h.Step(frames, kFrame); }
    void Seconds(double seconds) { Step(int(seconds / kFrame + 0.5)); }
    // Steps until `done` holds, at most `limit` frames; returns the frames taken.
    template <class Done>
    int StepUntil(Done done, int limit = 2000) {
        int frames = 0;
        while (!done() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }

    // A tap (press and release) at the centre of a rectangle, through the real input path.
    void Tap(const std::optional<rf::Rect>& rect) {
        ASSERT_TRUE(rect.has_value()) << "nothing to tap";
        const rf::Vec2 point = rect->center();
        h.engine.input().PushDown(point);
        Step();
        h.engine.input().PushUp(point);
        Step();
    }

    std::vector<nlohmann::json> AdLog() const {
        std::vector<nlohmann::json> lines;
        const auto file = dir / rf::PhoneServices::kAdLogFile;
        if (!std::filesystem::exists(file)) return lines;
        std::istringstream in(rf::test::ReadFile(file));
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // "call show rewarded/rewarded", "event paid banner/banner", ... in file order.
    std::vector<std::string> AdLogSummary() const {
        std::vector<std::string> out;
        for (const auto& line : AdLog()) {
            std::string text = line.contains("call") ? "call " + line["call"].get<std::string>()
                                                     : "event " + line["event"].get<std::string>();
            if (line.contains("slot")) text += " " + line["slot"].get<std::string>();
            out.push_back(text);
        }
        return out;
    }
};

// Counts calls and remembers on which threads they came.
struct CallRecord {
    std::atomic<int> count{0};
    std::atomic<bool> offFrameThread{true};
    std::atomic<uint64_t> frame{0};
    void Hit(std::thread::id frameThread, uint64_t frameNumber) {
        if (std::this_thread::get_id() == frameThread) offFrameThread = false;
        frame = frameNumber;
        count.fetch_add(1);
    }
};

} // namespace rftest
