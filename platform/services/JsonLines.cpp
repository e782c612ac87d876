#include "platform/services/detail/JsonLines.hpp"

#include "platform/core/Log.hpp"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

namespace rf {
namespace {

std::mutex& FileLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

std::string JsonText(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonWallClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ".%03d", millis / 1000, int(millis % 1000));
    return text;
}

void AppendJsonLine(const std::filesystem::path& file, std::string_view line) {
#ifdef __EMSCRIPTEN__
    // The browser's console is where a web build's events can be watched.
    std::printf("%.*s\n", int(line.size()), line.data());
#endif
    bool failed = false;
    {
        std::lock_guard guard(FileLock());
        std::error_code ignored;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
        std::FILE* out = std::fopen(file.string().c_str(), "a");
        if (out) {
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            failed = std::fclose(out) != 0;
        } else {
            failed = true;
        }
    }
    if (!failed) return;
    static std::mutex warnedLock;
    static std::set<std::string> warned;
    std::lock_guard guard(warnedLock);
    if (warned.insert(file.string()).second) Log::Warning("services: could not write " + file.string());
}

} // namespace rf
