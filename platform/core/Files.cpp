#include "platform/core/Files.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace rf {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason,
                                         size_t maxBytes) {
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (!stream) {
        if (reason) *reason = "could not open it: " + std::system_category().message(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    size_t count;
    bool tooLarge = false;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        if (count > maxBytes - text.size()) {
            tooLarge = true;
            break;
        }
        text.append(buffer, count);
    }
    const bool failed = !tooLarge && std::ferror(stream) != 0;
    const int error = errno;
    std::fclose(stream);
    if (tooLarge) {
        if (reason) *reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    if (failed) {
        if (reason) *reason = "could not read it: " + std::system_category().message(error);
        return std::nullopt;
    }
    return text;
}

} // namespace rf
