/*
 * Copies a file's bytes into a string in 8192-byte chunks, and tells a read error from the end of
 * the file only after the loop, before closing the stream.
 */
#include "platform/core/FileText.hpp"

#include <cstdio>

namespace rf {

std::optional<std::string> ReadFileText(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (!stream) return std::nullopt;
    std::string text;
    char buffer[8192];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed) return std::nullopt;
    return text;
}

} // namespace rf
