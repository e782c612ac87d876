#include "platform/core/Paths.hpp"

#include <cstdlib>
#include <string_view>

namespace rf {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::filesystem::path DefaultDataDirectory() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and would depend on the working folder.
    const std::filesystem::path xdg(Environment("XDG_DATA_HOME"));
    if (xdg.is_absolute()) return xdg / "ringfall";
    const std::string_view home = Environment("HOME");
    if (!home.empty()) return std::filesystem::path(home) / ".local" / "share" / "ringfall";
    return std::filesystem::path(".") / "ringfall-data";
}

} // namespace rf
