// ringfall: entry point. Exit codes: 0 done, 1 failed (bad content, unwritable data or recording),
// 2 bad arguments (a replay file that cannot be read or has a bad line among them).
#include "app/Autoplay.hpp"
#include "app/Commands.hpp"
#include "app/IconCommand.hpp"
#include "app/ShutdownSignals.hpp"
#include "app/TowerCommand.hpp"

#include <cstdlib>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kAttemptsWithoutDisplay = 5;

bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int Run(const app::Options& options) {
    switch (options.command) {
    case app::Command::Help:
        std::cout << app::UsageText();
        return 0;
    case app::Command::Version:
        std::cout << "ringfall " << RINGFALL_VERSION << "\n";
        return 0;
    case app::Command::Prefs:
        return app::RunPrefsCommand(options);
    case app::Command::Tower:
        return app::RunTowerCommand(options);
    case app::Command::Icon:
        return app::RunIconCommand(options);
    case app::Command::Play:
        break;
    }
    // A logout, `kill` or Ctrl-C ends a run as closing the window does, saving first.
    app::ShutdownSignals::Install();
    if (!options.replay.empty()) return app::RunReplay(options);
    if (options.autoplay) return app::RunAutoplay(options);
    if (!options.headless && HasDisplay()) return app::RunDesktop(options);
    if (!options.headless) {
        // Nothing to show the game on: let the bot play a few levels so the run still says something.
        std::cout << "Ringfall: no display found; the autoplay bot plays " << kAttemptsWithoutDisplay
                  << " attempts headless\n";
        app::Options bot = options;
        bot.headless = true;
        bot.autoplay = kAttemptsWithoutDisplay;
        return app::RunAutoplay(bot);
    }
    return app::RunHeadless(options);
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A fixed threshold for blocks of their own: by default the first large temporary freed
    // (the music's mixing buffer) raises it, and every large buffer after that is carved from
    // the heap, where its pages stay after it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    app::Options options;
    try {
        options = app::ParseCommandLine(argc, argv);
    } catch (const app::UsageError& error) {
        std::cerr << "ringfall: " << error.what() << "\n" << app::UsageText();
        return 2;
    }
    try {
        return Run(options);
    } catch (const app::UsageError& error) { // an argument found bad once read (a --settings file)
        std::cerr << "ringfall: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "ringfall: error: " << error.what() << "\n";
        return 1;
    }
}
