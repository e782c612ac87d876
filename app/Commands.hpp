#pragma once
#include "app/CommandLine.hpp"

namespace app {

int RunPrefsCommand(const Options& options);
int RunHeadless(const Options& options);
int RunDesktop(const Options& options);

} // namespace app
