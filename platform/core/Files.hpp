#pragma once
// The one way to read a whole file into memory (data files, settings, preferences, fonts).
#include <filesystem>
#include <optional>
#include <string>

namespace rf {

// The file's bytes, or null when it cannot be opened or read; then reason (when given) says
// why: "could not open it: <system message>" or "could not read it: <system message>".
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* reason = nullptr);

} // namespace rf
