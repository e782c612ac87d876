/*
 * Builds a data file's path, reading the environment afresh on each call.
 */
#include "content/DataFiles.hpp"

#include <cstdlib>

namespace content {

std::filesystem::path DataFile(std::string_view name) {
    const char* overridden = std::getenv("RINGFALL_CONTENT_DIR");
    // A variable set but empty counts as unset.
    const std::filesystem::path root = overridden && *overridden ? overridden : RINGFALL_CONTENT_DIR;
    return root / "data" / name;
}

} // namespace content
