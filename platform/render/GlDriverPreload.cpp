#include "platform/render/GlDriverPreload.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace rf {

namespace {

bool Loaded(const char* library) {
    return dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr; // the reference it adds is never dropped
}

// The dispatcher's own folders; a user who points it (or Mesa) elsewhere gets no preloading.
bool VendorOrDriverChosenByUser() {
    return std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || std::getenv("__EGL_VENDOR_LIBRARY_DIRS") ||
           std::getenv("LIBGL_DRIVERS_PATH");
}

} // namespace

bool GlDriverPreload::MesaIsFirstEglVendor(const std::vector<std::filesystem::path>& folders) {
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->path().extension() == ".json") files.push_back(it->path());
        if (files.empty()) continue;
        std::ifstream first(*std::min_element(files.begin(), files.end()));
        const std::string text{std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>()};
        return text.find("libEGL_mesa.so") != std::string::npos;
    }
    return false;
}

GlDriverPreload::GlDriverPreload() {
    if (!std::getenv("DISPLAY") || VendorOrDriverChosenByUser()) return;
    if (!MesaIsFirstEglVendor({"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"})) return;
    worker_ = std::thread([this] { Load(); });
}

GlDriverPreload::~GlDriverPreload() {
    // Not begun by now: the window's context has loaded the driver itself, or no window needs it.
    cancelled_ = true;
    waitOver_ = true;
    if (worker_.joinable()) worker_.join();
}

void GlDriverPreload::Load() {
    // Loading a library holds the dynamic loader's lock throughout, and every dlopen and dlsym
    // waits for it. glfwInit opens its X extension libraries first (libX11-xcb last) and spends
    // the rest without the loader (the input method's compose table, the monitors): wait for
    // that part, so that the driver loads beside it instead of holding it up.
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + milliseconds(100);
    while (!waitOver_ && !Loaded("libX11-xcb.so.1") && steady_clock::now() < giveUp)
        std::this_thread::sleep_for(microseconds(200));
    if (!waitOver_) std::this_thread::sleep_for(milliseconds(1)); // its last look-ups after that library
    if (cancelled_) return;

    // Kept open for the life of the process, as the context keeps them.
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    void* mesa = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    char folder[PATH_MAX] = {};
    if (!mesa || dlinfo(mesa, RTLD_DI_ORIGIN, folder) != 0) return;
    // Mesa's hardware and software drivers are one library under several names (or small
    // libraries over one shared one), so loading the software one maps what any of them needs.
    dlopen((std::string(folder) + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace rf
