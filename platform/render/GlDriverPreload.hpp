#pragma once
// Loads Mesa's OpenGL ES driver on a thread of its own while GLFW starts on the main thread, so
// that creating the window's context finds it mapped and relocated: the driver and the LLVM it
// brings take 25-30 ms to load, most of a window's start-up. Desktop only.
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace rf {

class GlDriverPreload final {
public:
    // Starts the loading where an X display is named and Mesa is the EGL vendor GLFW's context
    // will come from; elsewhere (another vendor, a driver path of the user's own) does nothing.
    GlDriverPreload();
    // Waits for the loading to end (the window's context needs the driver by then anyway).
    ~GlDriverPreload();
    GlDriverPreload(const GlDriverPreload&) = delete;
    GlDriverPreload& operator=(const GlDriverPreload&) = delete;

    // glfwInit has returned: load at once without waiting for its libraries, or not at all if
    // it failed (no window will need the driver).
    void GlfwStarted(bool succeeded) {
        if (!succeeded) cancelled_ = true;
        waitOver_ = true;
    }

    // Whether the first vendor file the EGL dispatcher reads from these folders (in order, each
    // in name order) names Mesa's library.
    static bool MesaIsFirstEglVendor(const std::vector<std::filesystem::path>& folders);

private:
    void Load();

    std::atomic<bool> waitOver_{false}, cancelled_{false};
    std::thread worker_;
};

} // namespace rf
