#pragma once
#include "app/CommandLine.hpp"

#include <iosfwd>

namespace app {

// `ringfall tower --level L [--seed S]`: builds the level's tower headless and prints it as
// one JSON object.
int RunTowerCommand(const Options& options);
// The same, written to `out` (for tests).
int RunTowerCommand(const Options& options, std::ostream& out);

} // namespace app
