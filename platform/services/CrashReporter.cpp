/*
 * Turns an exception into one JSON line appended to the crash report file, with the paths of this
 * machine taken out first. LogException chooses the message and the stack, passes each through
 * WithoutLocalPaths and hands the finished line to AppendJsonLine on the calling thread. Nothing
 * is written while the data directory is unknown or the crashReportsEnabled setting is off. The
 * uncaught-as-fatal flag is separate state that LogException does not read.
 */
#include "platform/services/CrashReporter.hpp"

#include "platform/core/Log.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/services/detail/JsonLines.hpp"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>

namespace rf {
namespace {

// Relaxed access is enough here, since the flag stands alone and publishes no other data to the
// thread that reads it.
std::atomic<bool> uncaughtAsFatal{false};

void ReplaceAll(std::string& text, const std::string& what, std::string_view with) {
    // An empty string is found at every position, so the loop below would insert `with` over and
    // over. ProgramFolder gives an empty string when its link cannot be read.
    if (what.empty()) return;
    // The search goes on after the inserted text, so a replacement that happens to contain `what`
    // is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The folder the running program is in, with its last slash ("/opt/ringfall/bin/"), or empty.
const std::string& ProgramFolder() {
    // Read once, on the first call, and kept for the rest of the run.
    static const std::string folder = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return error || !program.has_parent_path() ? std::string() : program.parent_path().string() + "/";
    }();
    return folder;
}

// Stack lines name each frame's module by its path ("  at /usr/lib/.../libc.so.6(+0x29d90) [...]"):
// keep only the module's file name.
std::string ModuleNamesOnly(const std::string& stack) {
    std::string out;
    out.reserve(stack.size());
    size_t lineStart = 0;
    while (lineStart < stack.size()) {
        size_t lineEnd = stack.find('\n', lineStart);
        lineEnd = lineEnd == std::string::npos ? stack.size() : lineEnd + 1;
        std::string_view line(stack.data() + lineStart, lineEnd - lineStart);
        const size_t at = line.find("at /");
        if (at != std::string_view::npos) {
            // `at + 3` is the slash itself, so the rfind below has one to find. With "  at
            // /usr/lib/libc.so.6(+0x1)" the module spans 5 to 23 and its last slash is at 13: "
            // at " is copied, the line is cut to "libc.so.6(+0x1)" and that is appended after it.
            const size_t moduleStart = at + 3;
            const size_t moduleEnd = std::min(line.find_first_of("( \n", moduleStart), line.size());
            const size_t slash = line.substr(0, moduleEnd).rfind('/');
            out.append(line.substr(0, moduleStart));
            line.remove_prefix(slash + 1);
        }
        out.append(line);
        lineStart = lineEnd;
    }
    return out;
}

} // namespace

std::string CrashReporter::WithoutLocalPaths(std::string text, const std::filesystem::path& dataDir) {
    if (!dataDir.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(dataDir, error);
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(dataDir, error);
        // The longest spelling first, so that a shorter one never cuts a longer one in two.
        for (const std::filesystem::path& form : {canonical, absolute, dataDir}) {
            // Trailing slashes are cut so that "/srv/data/" also matches a text that says
            // "/srv/data"; "/srv/data/x" then becomes "<data-dir>/x".
            std::string spelt = form.string();
            while (spelt.size() > 1 && spelt.back() == '/') spelt.pop_back();
            ReplaceAll(text, spelt, "<data-dir>");
        }
    }
    // Has to follow the data folder's replacement. If the data were in "/opt/ringfall/bin/data",
    // dropping "/opt/ringfall/bin/" first would leave just "data", and no spelling of the data
    // folder would match any more.
    ReplaceAll(text, ProgramFolder(), "");
    return ModuleNamesOnly(std::move(text));
}

void CrashReporter::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    uncaughtAsFatal.store(fatal, std::memory_order_relaxed);
}

bool CrashReporter::ReportUncaughtExceptionsAsFatal() {
    return uncaughtAsFatal.load(std::memory_order_relaxed);
}

std::filesystem::path CrashReporter::File() {
    const std::filesystem::path dir = AppServices::DataDirectory();
    // An empty directory is passed on as it is; joining it would give a bare file name in the
    // working directory.
    return dir.empty() ? dir : dir / "crash-reports.jsonl";
}

void CrashReporter::LogException(const std::exception& exception) {
    const std::filesystem::path file = File();
    if (file.empty() || !AppServices::Settings().crashReportsEnabled) return;
    // The pointer form of the cast gives null for other exception types. These, and a
    // ReportedException without stack text, get a stack captured here, which shows where the
    // report was made and not where the exception was thrown.
    const auto* reported = dynamic_cast<const ReportedException*>(&exception);
    const std::string stack =
        reported && !reported->stackTrace().empty() ? reported->stackTrace() : Log::CaptureStackTrace();
    // A report leaves the machine: no path of the player's folders or of the program goes with it.
    const std::filesystem::path dataDir = AppServices::DataDirectory();
    AppendJsonLine(file, "{\"message\": " + JsonText(WithoutLocalPaths(exception.what(), dataDir)) +
                             ", \"stack\": " + JsonText(WithoutLocalPaths(stack, dataDir)) +
                             ", \"fatal\": false, \"time\": " + JsonWallClock() + '}');
}

} // namespace rf
