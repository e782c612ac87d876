// `ringfall prefs`: what the game has stored, for players and for support.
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
    rf::PrefsStore store(file);
    const auto entries = store.Entries();
    if (entries.empty()) std::cout << "no preferences stored in " << file.string() << "\n";
    for (const auto& entry : entries)
        std::cout << entry.key << "\t" << entry.type << "\t" << entry.value << "\n";
    return 0;
}

} // namespace app
