#pragma once
// Where the game's data files (content/data/*.json) are read from: the folder named by the
// RINGFALL_CONTENT_DIR environment variable when set (an installed game, a designer's copy),
// else the source tree's content folder the program was built from.
#include <filesystem>
#include <string_view>

namespace content {

std::filesystem::path DataFile(std::string_view name);

} // namespace content
