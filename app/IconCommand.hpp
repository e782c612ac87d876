#pragma once
#include "app/CommandLine.hpp"
#include "platform/render/RenderBackend.hpp"

#include <string_view>

namespace app {

// `ringfall icon --size PX --out FILE.png [--theme NAME]`: the app icon, drawn from the game's
// own content: the first skin's ball, as the shop draws it, over a ring of the theme's
// colours (a good part and a dark one) on the theme's background. Full-bleed and opaque, with
// everything inside the middle 80%, so launchers may cut it to any shape.
int RunIconCommand(const Options& options);
// The picture itself (rows bottom to top); throws when the data files are faulty or the
// theme is not in the stack catalogue (an empty name: the first theme).
rf::Picture DrawAppIcon(int size, std::string_view themeName);

} // namespace app
