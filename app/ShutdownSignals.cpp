#include "app/ShutdownSignals.hpp"

#include <csignal>
#include <signal.h>

namespace app {
namespace {

// Written only by the handler; lock-free, so reading it on the frame thread is safe.
volatile std::sig_atomic_t received = 0;

extern "C" void NoteShutdownSignal(int signal) {
    received = signal;
}

} // namespace

void ShutdownSignals::Install() {
    struct sigaction action {};
    action.sa_handler = &NoteShutdownSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls carry on; the handler is reset once it has run, so a second
    // signal ends a shutdown that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool ShutdownSignals::Requested() {
    return received != 0;
}

int ShutdownSignals::Received() {
    return received;
}

void ShutdownSignalWatch::EndFrame() {
    if (ShutdownSignals::Requested() && engine()) engine()->RequestQuit();
}

} // namespace app
