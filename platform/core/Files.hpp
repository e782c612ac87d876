#pragma once
// The one way to read a whole file into memory (data files, settings, preferences, fonts).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rf {

// Larger files than any the game reads or writes; callers with a tighter bound pass their own.
inline constexpr size_t kMaxReadBytes = size_t(64) << 20;

// The file's bytes, or null when it cannot be opened or read or is larger than maxBytes; then
// reason (when given) says why: "could not open it: <system message>", "could not read it:
// <system message>" (a folder, say) or "it is larger than N bytes".
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason = nullptr,
                                         size_t maxBytes = kMaxReadBytes);

} // namespace rf
