#include "platform/services/CrashReporter.hpp"

#include "platform/core/Log.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/services/detail/JsonLines.hpp"

#include <atomic>

namespace rf {
namespace {

std::atomic<bool> uncaughtAsFatal{false};

} // namespace

void CrashReporter::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    uncaughtAsFatal.store(fatal, std::memory_order_relaxed);
}

bool CrashReporter::ReportUncaughtExceptionsAsFatal() {
    return uncaughtAsFatal.load(std::memory_order_relaxed);
}

std::filesystem::path CrashReporter::File() {
    const std::filesystem::path dir = AppServices::DataDirectory();
    return dir.empty() ? dir : dir / "crash-reports.jsonl";
}

void CrashReporter::LogException(const std::exception& exception) {
    const std::filesystem::path file = File();
    if (file.empty() || !AppServices::Settings().crashReportsEnabled) return;
    const auto* reported = dynamic_cast<const ReportedException*>(&exception);
    const std::string stack =
        reported && !reported->stackTrace().empty() ? reported->stackTrace() : Log::CaptureStackTrace();
    AppendJsonLine(file, "{\"message\": " + JsonText(exception.what()) + ", \"stack\": " + JsonText(stack) +
                             ", \"fatal\": false, \"time\": " + JsonWallClock() + '}');
}

} // namespace rf
