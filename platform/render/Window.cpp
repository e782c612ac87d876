/*
 * Opens and runs GLFW windows whose OpenGL ES context the renderer draws into, calling GLFW
 * through a table of function pointers filled at run time. Window::Open is the way in: it starts
 * GLFW for the first window, sets the hints, creates the window, makes its context current and
 * only then builds the Window object. The constructor hangs that object on the GLFW window as its
 * user pointer, which is how the static callbacks find their way back to it and on to the engine.
 * Callbacks arrive while PollEvents runs, and a process-wide window count decides when GLFW starts
 * and stops.
 */
#include "platform/render/Window.hpp"

#define GLFW_INCLUDE_NONE
#include "platform/core/Log.hpp"
#include "platform/core/SystemLibrary.hpp"
#include "platform/render/GlDriverPreload.hpp"
#include "platform/render/Screen.hpp"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <optional>

namespace rf {

namespace {
// Windows alive in the process. Going from 0 starts GLFW and returning to 0 terminates it. A plain
// int is enough because GLFW wants its init, window creation, destruction and termination on the
// main thread.
int openWindows = 0;

// GLFW (and the X libraries under it) is opened when the first window is, not linked: a run
// without a window (headless, tests, tools) never maps them.
#define RF_GLFW_ENTRY_POINTS(X)                                                                              \
    X(glfwCreateWindow)                                                                                      \
    X(glfwDefaultWindowHints)                                                                                \
    X(glfwDestroyWindow)                                                                                     \
    X(glfwGetCursorPos)                                                                                      \
    X(glfwGetFramebufferSize)                                                                                \
    X(glfwGetPrimaryMonitor)                                                                                 \
    X(glfwGetVideoMode)                                                                                      \
    X(glfwGetWindowContentScale)                                                                             \
    X(glfwGetWindowSize)                                                                                     \
    X(glfwGetWindowUserPointer)                                                                              \
    X(glfwInit)                                                                                              \
    X(glfwMakeContextCurrent)                                                                                \
    X(glfwPollEvents)                                                                                        \
    X(glfwSetCursorPosCallback)                                                                              \
    X(glfwSetFramebufferSizeCallback)                                                                        \
    X(glfwSetMouseButtonCallback)                                                                            \
    X(glfwSetWindowCloseCallback)                                                                            \
    X(glfwSetWindowFocusCallback)                                                                            \
    X(glfwSetWindowIconifyCallback)                                                                          \
    X(glfwSetWindowUserPointer)                                                                              \
    X(glfwSwapBuffers)                                                                                       \
    X(glfwSwapInterval)                                                                                      \
    X(glfwTerminate)                                                                                         \
    X(glfwWindowHint)                                                                                        \
    X(glfwWindowShouldClose)

// GLFW's entry points, looked up once per process; all null when the library is missing.
struct GlfwLibrary {
// decltype gives the pointer the exact type that glfw3.h declares without referring to the symbol
// at link time. The leading :: is needed because the member has the same name as the function.
#define RF_GLFW_MEMBER(name) decltype(&::name) name = nullptr;
    RF_GLFW_ENTRY_POINTS(RF_GLFW_MEMBER)
#undef RF_GLFW_MEMBER
    bool loaded = false;
};

// The table counts as loaded only if the library opened and every listed name was found, so
// callers test one flag instead of single pointers.
GlfwLibrary LoadGlfw() {
    GlfwLibrary library;
    const SystemLibrary glfw("libglfw.so.3");
    bool complete = glfw.opened();
// Find stands to the left of && so that it still runs after an earlier name was missed; one miss
// keeps complete false to the end.
#define RF_GLFW_LOOKUP(name) complete = glfw.Find(library.name, #name) && complete;
    RF_GLFW_ENTRY_POINTS(RF_GLFW_LOOKUP)
#undef RF_GLFW_LOOKUP
    library.loaded = complete;
    return library;
}

// The local static is filled on the first call, even with several threads calling. A failed load
// is remembered too and not tried again.
const GlfwLibrary& Glfw() {
    static const GlfwLibrary library = LoadGlfw();
    return library;
}

// Valid only for windows whose user pointer the Window constructor has set.
Window* From(GLFWwindow* window) {
    return static_cast<Window*>(Glfw().glfwGetWindowUserPointer(window));
}
} // namespace

std::unique_ptr<Window> Window::Open(const WindowDesc& desc, Engine& engine) {
    if (!Glfw().loaded) {
        Log::Warning("Window: the GLFW library (libglfw.so.3) could not be loaded");
        return nullptr;
    }
    // Lives until the window is made, whose context is the one that needs the driver.
    std::optional<GlDriverPreload> driver;
    // Only the first window starts GLFW. If that fails the count stays 0, so a later Open tries
    // again.
    if (openWindows == 0) {
        driver.emplace();
        const bool started = Glfw().glfwInit();
        driver->GlfwStarted(started);
        if (!started) {
            Log::Warning("Window: GLFW could not start (no display?)");
            return nullptr;
        }
    }
    // Hints persist from one window creation to the next, so they are reset before this window's
    // own are set.
    Glfw().glfwDefaultWindowHints();
    Glfw().glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
#ifndef __EMSCRIPTEN__
    Glfw().glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
#endif
    Glfw().glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    Glfw().glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    Glfw().glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
    Glfw().glfwWindowHint(GLFW_VISIBLE, desc.visible ? GLFW_TRUE : GLFW_FALSE);
    Glfw().glfwWindowHint(GLFW_DEPTH_BITS, 24);

    GLFWmonitor* monitor = nullptr;
    // A size of zero or less falls back per side: 0 x 800 opens as 540 x 800.
    int width = desc.width > 0 ? desc.width : 540, height = desc.height > 0 ? desc.height : 960;
#ifndef __EMSCRIPTEN__
    // Taking the monitor's current mode as the size avoids a change of display mode. Without a
    // primary monitor, monitor stays null and an ordinary window of the requested size opens.
    if (desc.fullscreen) {
        monitor = Glfw().glfwGetPrimaryMonitor();
        if (const GLFWvidmode* mode = monitor ? Glfw().glfwGetVideoMode(monitor) : nullptr) {
            width = mode->width;
            height = mode->height;
        }
    }
#endif
    GLFWwindow* window = Glfw().glfwCreateWindow(width, height, desc.title.c_str(), monitor, nullptr);
    if (!window) {
        Log::Warning("Window: no OpenGL ES 3.0 window could be opened");
        // Undoes the glfwInit above, but not while another window still needs GLFW.
        if (openWindows == 0) Glfw().glfwTerminate();
        return nullptr;
    }
    // Counted before the Window exists, because its destructor takes the count down again.
    ++openWindows;
    // Must come before glfwSwapInterval, which acts on the current context.
    Glfw().glfwMakeContextCurrent(window);
    Glfw().glfwSwapInterval(desc.swapInterval);
    // From here on the engine's vertical-sync setting rules (Time::SetVSyncCount).
    engine.time().vSyncCount = desc.swapInterval;
    // The constructor is private, so std::make_unique could not call it.
    auto opened = std::unique_ptr<Window>(new Window(window, engine, desc.insets));
    // Records the interval already applied, so that the first SwapBuffers does not set it again.
    opened->swapInterval_ = desc.swapInterval;
    opened->pointerInput_ = desc.pointerInput;
    return opened;
}

// The user pointer is set before the callbacks, since they read it. UpdateScreen is called by hand
// because the size callback reports only later changes. The engine is kept as a bare pointer and
// must outlive event polling and buffer swaps.
Window::Window(GLFWwindow* window, Engine& engine, const ScreenInsets& insets)
    : window_(window), engine_(&engine), insets_(insets) {
    Glfw().glfwSetWindowUserPointer(window_, this);
    Glfw().glfwSetFramebufferSizeCallback(window_, OnFramebufferSize);
    Glfw().glfwSetCursorPosCallback(window_, OnCursor);
    Glfw().glfwSetMouseButtonCallback(window_, OnButton);
    Glfw().glfwSetWindowFocusCallback(window_, OnFocus);
    Glfw().glfwSetWindowIconifyCallback(window_, OnIconify);
    Glfw().glfwSetWindowCloseCallback(window_, OnClose);
    UpdateScreen();
}

Window::~Window() {
    Glfw().glfwDestroyWindow(window_);
    if (--openWindows == 0) Glfw().glfwTerminate();
}

// GLFW polls for the whole process, so callbacks of other open windows run in here as well.
void Window::PollEvents() {
    Glfw().glfwPollEvents();
}
void Window::SwapBuffers() {
    const int wanted = engine_->time().vSyncCount;
    // Sets the interval only when the setting has changed, say from 1 to 0. The call acts on the
    // current context, so this window's must be current.
    if (wanted != swapInterval_) {
        swapInterval_ = wanted;
        Glfw().glfwSwapInterval(wanted);
    }
    Glfw().glfwSwapBuffers(window_);
}
bool Window::ShouldClose() const {
    return Glfw().glfwWindowShouldClose(window_) != 0;
}

void Window::UpdateScreen() {
    Glfw().glfwGetFramebufferSize(window_, &framebufferWidth_, &framebufferHeight_);
    if (framebufferWidth_ <= 0 || framebufferHeight_ <= 0) return; // iconified: keep the last size
    ScreenMetrics metrics = Screen::metrics();
    metrics.width = framebufferWidth_;
    metrics.height = framebufferHeight_;
    const float width = float(framebufferWidth_), height = float(framebufferHeight_);
    // Insets larger than the framebuffer are cut so that the safe area stays inside it and never
    // gets a negative size. At 1080 x 1920 with bottom 60 and top 90 it is {0, 60, 1080, 1770}; at
    // width 100 with left 150 it starts at 100 with width 0.
    const float left = std::min(insets_.left, width), bottom = std::min(insets_.bottom, height);
    metrics.safeArea = {left, bottom, std::max(0.0f, width - left - insets_.right),
                        std::max(0.0f, height - bottom - insets_.top)};
    // A square framebuffer counts as portrait.
    metrics.orientation = framebufferWidth_ > framebufferHeight_ ? ScreenOrientation::LandscapeLeft
                                                                 : ScreenOrientation::Portrait;
#ifndef __EMSCRIPTEN__
    float scaleX = 1.0f, scaleY = 1.0f;
    Glfw().glfwGetWindowContentScale(window_, &scaleX, &scaleY);
    // 96 dpi stands for a content scale of 1, so a vertical scale of 1.5 gives 144.
    metrics.dpi = 96.0f * scaleY;
#endif
    Screen::Of(*engine_) = metrics;
}

// With a 540 x 960 window on a 1080 x 1920 framebuffer both scales are 2, so (100, 200) becomes
// (200, 1920 - 400) = (200, 1520). Results are not clamped, so a cursor outside the window gives a
// position outside the framebuffer.
Vec2 Window::ToPixels(double x, double y) const {
    // GLFW reports window coordinates from the top left; input wants framebuffer pixels from
    // the bottom left (they differ on high-density screens).
    int windowWidth = 1, windowHeight = 1;
    Glfw().glfwGetWindowSize(window_, &windowWidth, &windowHeight);
    const double sx = windowWidth > 0 ? double(framebufferWidth_) / windowWidth : 1.0;
    const double sy = windowHeight > 0 ? double(framebufferHeight_) / windowHeight : 1.0;
    return {float(x * sx), float(double(framebufferHeight_) - y * sy)};
}

void Window::OnFramebufferSize(GLFWwindow* window, int, int) {
    From(window)->UpdateScreen();
}

void Window::OnCursor(GLFWwindow* window, double x, double y) {
    Window* self = From(window);
    // Moves are passed on whether or not the button is down.
    if (self->pointerInput_) self->engine_->input().PushMove(self->ToPixels(x, y));
}

void Window::OnButton(GLFWwindow* window, int button, int action, int) {
    Window* self = From(window);
    if (button != GLFW_MOUSE_BUTTON_LEFT || !self->pointerInput_) return;
    double x = 0, y = 0;
    // The button callback carries no position, so the cursor is asked for it.
    Glfw().glfwGetCursorPos(window, &x, &y);
    const Vec2 position = self->ToPixels(x, y);
    if (action == GLFW_PRESS)
        self->engine_->input().PushDown(position);
    else if (action == GLFW_RELEASE)
        self->engine_->input().PushUp(position);
}

// The application counts as paused while the window is unfocused or iconified, and paused_ holds
// what the engine was last told. Minimising may bring both events but queues one pause; on return,
// the resume waits until both conditions have cleared.
void Window::OnFocus(GLFWwindow* window, int focused) {
    Window* self = From(window);
    self->focused_ = focused != 0;
    const bool paused = !self->focused_ || self->iconified_;
    if (paused != self->paused_) self->engine_->QueuePause(paused), self->paused_ = paused;
}

// Applies the same test as OnFocus, so the order in which the two events arrive does not matter.
void Window::OnIconify(GLFWwindow* window, int iconified) {
    Window* self = From(window);
    self->iconified_ = iconified != 0;
    const bool paused = !self->focused_ || self->iconified_;
    if (paused != self->paused_) self->engine_->QueuePause(paused), self->paused_ = paused;
}

// GLFW sets the window's close flag before this call, so ShouldClose also turns true.
void Window::OnClose(GLFWwindow* window) {
    From(window)->engine_->RequestQuit();
}

} // namespace rf
