// The preference store's file (<data-dir>/prefs.json) from any bytes: read as entries within
// the store's bounds, or refused with a short reason; and what the store reads it writes back
// so that it reads the same again.
#include "platform/core/Prefs.hpp"

#include "FuzzChecks.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path folder;

bool SameEntries(const std::vector<rf::PrefsStore::Entry>& a, const std::vector<rf::PrefsStore::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].type != b[i].type || a[i].value != b[i].value) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rf::Log::SetConsoleLevel(rf::LogType::Exception);
    // A folder of this run's own, in memory where the machine has one (no disk wear, fast syncs).
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    folder = base / ("ringfall-fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = folder / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const rf::PrefsStore::Listing listing = rf::PrefsStore::Inspect(file);
    if (!listing.problem.empty()) {
        fuzz::RequireShortMessage(listing.problem);
        return 0;
    }
    fuzz::Require(listing.entries.size() <= rf::PrefsStore::kMaxEntries, "entries");
    for (const rf::PrefsStore::Entry& entry : listing.entries) {
        fuzz::Require(entry.key.size() <= rf::PrefsStore::kMaxKeyBytes, "key", entry.key);
        fuzz::Require(entry.type != "string" || entry.value.size() <= rf::PrefsStore::kMaxTextBytes, "text");
    }
    // Loaded, saved and read again: the same entries.
    {
        rf::PrefsStore store(file);
        fuzz::Require(store.Save(), "a readable store saves");
    }
    const rf::PrefsStore::Listing again = rf::PrefsStore::Inspect(file);
    fuzz::Require(again.problem.empty(), "a saved store reads back", again.problem);
    fuzz::Require(SameEntries(listing.entries, again.entries), "a saved store reads back the same");
    return 0;
}
