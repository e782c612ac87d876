#pragma once
// SIGTERM (a logout, a shutdown, `kill`), SIGINT (Ctrl-C) and SIGHUP (the terminal closing) end
// the desktop game as closing its window does: the handler only notes the signal, and the
// session asks the engine to quit at the end of the frame that sees it, so the usual quit path
// saves the preferences and closes the sound and the files. A second signal of the same kind
// while that happens ends the program at once, as the signal's default does. Desktop only: the
// browser build has no signals and leaves this file out.
#include "platform/core/Engine.hpp"

namespace app {

class ShutdownSignals {
public:
    // The program's entry point calls it once before the game starts.
    static void Install();
    // Whether a shutdown signal has arrived since the start (any thread; async-signal-safe to set).
    static bool Requested();
    // The signal that arrived, 0 if none (for messages).
    static int Received();
};

// Installed by the session in its engine: turns a noted signal into a quit request.
class ShutdownSignalWatch final : public rf::EngineModule {
public:
    void EndFrame() override;
};

} // namespace app
