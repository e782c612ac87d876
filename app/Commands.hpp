#pragma once
#include "app/CommandLine.hpp"

namespace app {

int RunPrefsCommand(const Options& options);
int RunHeadless(const Options& options);
int RunDesktop(const Options& options);
// Plays options.replay back headless; 2 when the file is missing or has a bad line.
int RunReplay(const Options& options);

} // namespace app
