#include "game/services/GameFirebase.hpp"

#include "platform/services/Analytics.hpp"
#include "platform/services/CrashReporter.hpp"

#include <cstdio>
#include <ctime>

namespace game {
namespace {

// The platform's default date-and-time text, in local time: strftime's "%c" in the C locale,
// written out by hand because the browser's strftime is a large piece of JavaScript.
std::string DateTimeText(std::chrono::system_clock::time_point when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// An event's parameters, kept between events on the frame thread: an event sent in play (game
// over, a revive) reuses the room laid in when the services' component woke.
std::vector<rf::AnalyticsParameter>& EventParameters() {
    thread_local std::vector<rf::AnalyticsParameter> list = [] {
        std::vector<rf::AnalyticsParameter> room;
        room.reserve(8);
        return room;
    }();
    return list;
}

} // namespace

void GameFirebase::Awake() {
    // The services start once per run: a copy from a later scene removes itself.
    api.KeepFirst(*this, {.later = LaterCopy::DestroysItself, .survivesLoads = true});
    EventParameters();
}

void GameFirebase::InitFirebase() {
    // A duplicate is already marked for destruction; it must not start the services again.
    if (api.Get() != this) return;
    rf::Ref<GameFirebase> self = this;
    rf::AppServices::CheckAndFixDependenciesAsync().ContinueWithOnMainThread(
        [self](const rf::DependencyStatus& status) {
            GameFirebase* component = self.Get();
            if (!component) return;
            if (status == rf::DependencyStatus::Available) {
                component->InitializeFirebase();
            } else {
                rf::Log::Error("Could not resolve all app services dependencies: " +
                               std::string(rf::DependencyStatusName(status)));
            }
        });
}

void GameFirebase::InitializeFirebase() {
    rf::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
    appFirebase = rf::AppServices::DefaultInstance();
    logListener_ = rf::Log::AddListener(&GameFirebase::HandleLog);
    firebaseInitialized = true;
    rf::Log::Info("App services initialized");
}

void GameFirebase::OnDestroy() {
    if (logListener_ != 0) rf::Log::RemoveListener(logListener_);
    logListener_ = 0;
}

void GameFirebase::SendEvent(std::string_view nameEvent, const std::vector<std::string>& parameters) {
    if (!firebaseInitialized) return;
    SendEventFirebase(nameEvent, parameters);
}

std::string GameFirebase::EventValue(std::string value) {
    constexpr std::string_view kWholeFraction = ".0";
    if (value.size() > kWholeFraction.size() && value.ends_with(kWholeFraction))
        value.resize(value.size() - kWholeFraction.size());
    return value;
}

void GameFirebase::SendEventFirebase(std::string_view nameEvent, const std::vector<std::string>& parameters) {
    if (parameters.size() % 2 != 0) return;
    std::vector<rf::AnalyticsParameter>& list = EventParameters();
    list.clear();
    list.reserve(parameters.size() / 2);
    for (size_t i = 0; i < parameters.size(); i += 2)
        list.push_back({parameters[i], EventValue(parameters[i + 1])});
    rf::Analytics::LogEvent(nameEvent, list);
}

// Called on the logging thread: off the frame thread it reaches no scene object, only the
// thread-safe reporter.
void GameFirebase::HandleLog(const rf::LogMessage& line) {
    if (line.type != rf::LogType::Error && line.type != rf::LogType::Exception) return;
    std::string message(line.message);
    message += '\n';
    message += line.stackTrace;
    const rf::Engine* engine = rf::Engine::TryGet();
    GameFirebase* component = engine && engine->IsFrameThread() ? api.Get() : nullptr;
    if (component) {
        component->LogCaughtException(rf::ReportedException(message));
    } else {
        rf::CrashReporter::LogException(rf::ReportedException(message));
    }
}

void GameFirebase::LogCaughtException(const std::exception& exception) {
    rf::CrashReporter::LogException(exception);
}

void GameFirebase::LoadRemoteConfig() {
    rf::Log::Info("Load remote config");
    rf::Ref<GameFirebase> self = this;
    rf::RemoteConfig::FetchAsync(std::chrono::seconds(0))
        .ContinueWithOnMainThread([self](const rf::FetchTaskOutcome& outcome) {
            if (GameFirebase* component = self.Get()) component->FetchDataComplete(outcome);
        });
}

void GameFirebase::FetchDataComplete(rf::FetchTaskOutcome outcome) {
    switch (outcome) {
    case rf::FetchTaskOutcome::Canceled:
        rf::Log::Info("Fetch canceled.");
        break;
    case rf::FetchTaskOutcome::Faulted:
        rf::Log::Info("Fetch encountered an error.");
        break;
    case rf::FetchTaskOutcome::Completed:
        rf::Log::Info("Fetch completed successfully!");
        break;
    }
    const rf::ConfigInfo info = rf::RemoteConfig::Info();
    switch (info.lastFetchStatus) {
    case rf::LastFetchStatus::Success:
        rf::RemoteConfig::ActivateAsync(); // nothing waits on the activation
        break;
    case rf::LastFetchStatus::Pending:
        rf::Log::Info("Latest Fetch call still pending.");
        break;
    case rf::LastFetchStatus::Failure:
        if (info.lastFetchFailureReason == rf::FetchFailureReason::Throttled)
            rf::Log::Info("Fetch throttled until " + DateTimeText(info.throttledEndTime));
        else if (info.lastFetchFailureReason == rf::FetchFailureReason::Error)
            rf::Log::Info("Fetch failed for unknown reason");
        break;
    case rf::LastFetchStatus::NoFetchYet:
        break;
    }
}

} // namespace game
