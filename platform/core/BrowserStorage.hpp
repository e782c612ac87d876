#pragma once
// The browser's local storage, for the few small texts that must outlive the page (the
// preference file). The page's own files live in memory and go with it; local storage is
// written synchronously, so a save made while the page is being hidden or unloaded is kept.
// Outside the browser there is no such storage: Load finds nothing and Save refuses.
#include <optional>
#include <string>
#include <string_view>

namespace rf {

class BrowserStorage {
public:
    static bool Available();
    // The text stored under the key, or nothing when there is none (or no storage).
    static std::optional<std::string> Load(const std::string& key);
    // False when the browser refuses (storage turned off, quota exceeded).
    static bool Save(const std::string& key, std::string_view text);
};

} // namespace rf
