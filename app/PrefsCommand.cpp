// `ringfall prefs`: what the game has stored, for players and for support. Listing only reads:
// an unreadable store is reported and left exactly where it is, for support to look at; only
// --reset moves the file (aside, never deleting it).
#include "app/Commands.hpp"
#include "app/Session.hpp"

#include <iostream>

namespace app {

int RunPrefsCommand(const Options& options) {
    const std::filesystem::path file = ResolveDataDir(options) / "prefs.json";
    if (options.reset) {
        if (!std::filesystem::exists(file)) {
            std::cout << "no preferences stored in " << file.string() << "\n";
            return 0;
        }
        if (!rf::PrefsStore::ResetFile(file)) return 1;
        std::cout << "preferences cleared (the old file was kept aside next to " << file.string() << ")\n";
        return 0;
    }
    const rf::PrefsStore::Listing listing = rf::PrefsStore::Inspect(file);
    if (!listing.problem.empty()) {
        std::cerr << "ringfall prefs: " << file.string() << " is unreadable (" << listing.problem
                  << "); it was left as it is (ringfall prefs --reset sets it aside)\n";
        return 1;
    }
    if (listing.entries.empty()) std::cout << "no preferences stored in " << file.string() << "\n";
    for (const auto& entry : listing.entries)
        std::cout << entry.key << "\t" << entry.type << "\t" << entry.value << "\n";
    return 0;
}

} // namespace app
