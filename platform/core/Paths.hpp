#pragma once

#include <filesystem>

namespace rf {

// Where preferences, logs and analytics live unless the command line says otherwise:
// $XDG_DATA_HOME/ringfall, else $HOME/.local/share/ringfall, else ./ringfall-data.
std::filesystem::path DefaultDataDirectory();

} // namespace rf
