#include "platform/core/BrowserStorage.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// (Defined at file scope: Emscripten exports these by their plain names.)

// clang-format off
// Local storage throws where the user or the browser has turned it off; every call guards.
EM_JS(int, rf_storage_available, (), {
    try {
        return typeof localStorage != "undefined" && localStorage !== null ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// The stored text's length in UTF-8 bytes, or -1 when the key holds nothing.
EM_JS(int, rf_storage_length, (const char* key), {
    try {
        var text = localStorage.getItem(UTF8ToString(key));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -1;
    }
});

EM_JS(void, rf_storage_copy, (const char* key, char* out, int size), {
    var text = null;
    try {
        text = localStorage.getItem(UTF8ToString(key));
    } catch (e) {
    }
    stringToUTF8(text === null ? "" : text, out, size);
});

EM_JS(int, rf_storage_save, (const char* key, const char* text, int size), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text, size));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace rf {

bool BrowserStorage::Available() {
    return rf_storage_available() != 0;
}

std::optional<std::string> BrowserStorage::Load(const std::string& key) {
    const int length = rf_storage_length(key.c_str());
    if (length < 0) return std::nullopt;
    std::string text(size_t(length) + 1, '\0'); // room for the terminator the copy writes
    rf_storage_copy(key.c_str(), text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

bool BrowserStorage::Save(const std::string& key, std::string_view text) {
    const std::string copy(text); // the copy is terminated, as the browser side reads to the end
    return rf_storage_save(key.c_str(), copy.c_str(), int(copy.size())) != 0;
}

} // namespace rf

#else

namespace rf {

bool BrowserStorage::Available() {
    return false;
}
std::optional<std::string> BrowserStorage::Load(const std::string&) {
    return std::nullopt;
}
bool BrowserStorage::Save(const std::string&, std::string_view) {
    return false;
}

} // namespace rf

#endif
