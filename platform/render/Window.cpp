#include "platform/render/Window.hpp"

#define GLFW_INCLUDE_NONE
#include "platform/core/Log.hpp"
#include "platform/render/Screen.hpp"

#include <GLFW/glfw3.h>
#include <algorithm>

namespace rf {

namespace {
int openWindows = 0;

Window* From(GLFWwindow* window) {
    return static_cast<Window*>(glfwGetWindowUserPointer(window));
}
} // namespace

std::unique_ptr<Window> Window::Open(const WindowDesc& desc, Engine& engine) {
    if (openWindows == 0 && !glfwInit()) {
        Log::Warning("Window: GLFW could not start (no display?)");
        return nullptr;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
#ifndef __EMSCRIPTEN__
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
#endif
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, desc.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);

    GLFWmonitor* monitor = nullptr;
    int width = desc.width > 0 ? desc.width : 540, height = desc.height > 0 ? desc.height : 960;
#ifndef __EMSCRIPTEN__
    if (desc.fullscreen) {
        monitor = glfwGetPrimaryMonitor();
        if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
            width = mode->width;
            height = mode->height;
        }
    }
#endif
    GLFWwindow* window = glfwCreateWindow(width, height, desc.title.c_str(), monitor, nullptr);
    if (!window) {
        Log::Warning("Window: no OpenGL ES 3.0 window could be opened");
        if (openWindows == 0) glfwTerminate();
        return nullptr;
    }
    ++openWindows;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(desc.swapInterval);
    // From here on the engine's vertical-sync setting rules (Time::SetVSyncCount).
    engine.time().vSyncCount = desc.swapInterval;
    auto opened = std::unique_ptr<Window>(new Window(window, engine, desc.insets));
    opened->swapInterval_ = desc.swapInterval;
    opened->pointerInput_ = desc.pointerInput;
    return opened;
}

Window::Window(GLFWwindow* window, Engine& engine, const ScreenInsets& insets)
    : window_(window), engine_(&engine), insets_(insets) {
    glfwSetWindowUserPointer(window_, this);
    glfwSetFramebufferSizeCallback(window_, OnFramebufferSize);
    glfwSetCursorPosCallback(window_, OnCursor);
    glfwSetMouseButtonCallback(window_, OnButton);
    glfwSetWindowFocusCallback(window_, OnFocus);
    glfwSetWindowIconifyCallback(window_, OnIconify);
    glfwSetWindowCloseCallback(window_, OnClose);
    UpdateScreen();
}

Window::~Window() {
    glfwDestroyWindow(window_);
    if (--openWindows == 0) glfwTerminate();
}

void Window::PollEvents() {
    glfwPollEvents();
}
void Window::SwapBuffers() {
    const int wanted = engine_->time().vSyncCount;
    if (wanted != swapInterval_) {
        swapInterval_ = wanted;
        glfwSwapInterval(wanted);
    }
    glfwSwapBuffers(window_);
}
bool Window::ShouldClose() const {
    return glfwWindowShouldClose(window_) != 0;
}

void Window::UpdateScreen() {
    glfwGetFramebufferSize(window_, &framebufferWidth_, &framebufferHeight_);
    if (framebufferWidth_ <= 0 || framebufferHeight_ <= 0) return; // iconified: keep the last size
    ScreenMetrics metrics = Screen::metrics();
    metrics.width = framebufferWidth_;
    metrics.height = framebufferHeight_;
    const float width = float(framebufferWidth_), height = float(framebufferHeight_);
    const float left = std::min(insets_.left, width), bottom = std::min(insets_.bottom, height);
    metrics.safeArea = {left, bottom, std::max(0.0f, width - left - insets_.right),
                        std::max(0.0f, height - bottom - insets_.top)};
    metrics.orientation = framebufferWidth_ > framebufferHeight_ ? ScreenOrientation::LandscapeLeft
                                                                 : ScreenOrientation::Portrait;
#ifndef __EMSCRIPTEN__
    float scaleX = 1.0f, scaleY = 1.0f;
    glfwGetWindowContentScale(window_, &scaleX, &scaleY);
    metrics.dpi = 96.0f * scaleY;
#endif
    Screen::Of(*engine_) = metrics;
}

Vec2 Window::ToPixels(double x, double y) const {
    // GLFW reports window coordinates from the top left; input wants framebuffer pixels from
    // the bottom left (they differ on high-density screens).
    int windowWidth = 1, windowHeight = 1;
    glfwGetWindowSize(window_, &windowWidth, &windowHeight);
    const double sx = windowWidth > 0 ? double(framebufferWidth_) / windowWidth : 1.0;
    const double sy = windowHeight > 0 ? double(framebufferHeight_) / windowHeight : 1.0;
    return {float(x * sx), float(double(framebufferHeight_) - y * sy)};
}

void Window::OnFramebufferSize(GLFWwindow* window, int, int) {
    From(window)->UpdateScreen();
}

void Window::OnCursor(GLFWwindow* window, double x, double y) {
    Window* self = From(window);
    if (self->pointerInput_) self->engine_->input().PushMove(self->ToPixels(x, y));
}

void Window::OnButton(GLFWwindow* window, int button, int action, int) {
    Window* self = From(window);
    if (button != GLFW_MOUSE_BUTTON_LEFT || !self->pointerInput_) return;
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    const Vec2 position = self->ToPixels(x, y);
    if (action == GLFW_PRESS)
        self->engine_->input().PushDown(position);
    else if (action == GLFW_RELEASE)
        self->engine_->input().PushUp(position);
}

void Window::OnFocus(GLFWwindow* window, int focused) {
    Window* self = From(window);
    self->focused_ = focused != 0;
    const bool paused = !self->focused_ || self->iconified_;
    if (paused != self->paused_) self->engine_->QueuePause(paused), self->paused_ = paused;
}

void Window::OnIconify(GLFWwindow* window, int iconified) {
    Window* self = From(window);
    self->iconified_ = iconified != 0;
    const bool paused = !self->focused_ || self->iconified_;
    if (paused != self->paused_) self->engine_->QueuePause(paused), self->paused_ = paused;
}

void Window::OnClose(GLFWwindow* window) {
    From(window)->engine_->RequestQuit();
}

} // namespace rf
