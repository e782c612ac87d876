#pragma once
// A whole file read into memory with the C library, not the iostreams: those bring the C++
// locale machinery along, an eighth of the web build's code.
#include <filesystem>
#include <optional>
#include <string>

namespace rf {

// The file's bytes, or nothing when it cannot be opened or read to the end.
std::optional<std::string> ReadFileText(const std::filesystem::path& file);

} // namespace rf
