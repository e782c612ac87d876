#pragma once
// The desktop (and browser) shell: a GLFW window with an OpenGL ES 3.0 context through EGL.
// It feeds the pointer into the engine's input (pixels, origin bottom-left), the framebuffer
// size into Screen, focus loss and iconify as application pause, and closing as quit.
#include "platform/core/Engine.hpp"

#include <memory>
#include <string>

struct GLFWwindow;

namespace rf {

// Notches and system bars a phone would have, in framebuffer pixels from each edge. The safe
// area is the framebuffer less these at whatever size the window takes, so a desktop run can
// show how the screens fit round them.
struct ScreenInsets {
    float left = 0, right = 0, bottom = 0, top = 0;
};

struct WindowDesc {
    int width = 540; // portrait by default
    int height = 960;
    bool fullscreen = false; // on the primary monitor at its current mode
    bool resizable = true;
    bool visible = true;
    int swapInterval = 1; // the engine's vertical-sync setting at the start (Time::vSyncCount)
    std::string title = "Ringfall";
    ScreenInsets insets{}; // none: the whole window is safe
    // False: the mouse does not reach the engine's pointer, which something else drives (the
    // autoplay bot, whose play a viewer's clicks must not steer).
    bool pointerInput = true;
};

class Window {
public:
    // Null (with a warning) when no display or no GLES 3.0 context can be had.
    static std::unique_ptr<Window> Open(const WindowDesc& desc, Engine& engine);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void PollEvents();
    // Shows the frame; first applies a change of the engine's vertical-sync setting.
    void SwapBuffers();
    bool ShouldClose() const;
    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }
    GLFWwindow* handle() const { return window_; }

private:
    Window(GLFWwindow* window, Engine& engine, const ScreenInsets& insets);
    void UpdateScreen();
    Vec2 ToPixels(double x, double y) const;

    static void OnFramebufferSize(GLFWwindow* window, int width, int height);
    static void OnCursor(GLFWwindow* window, double x, double y);
    static void OnButton(GLFWwindow* window, int button, int action, int mods);
    static void OnFocus(GLFWwindow* window, int focused);
    static void OnIconify(GLFWwindow* window, int iconified);
    static void OnClose(GLFWwindow* window);

    GLFWwindow* window_;
    Engine* engine_;
    ScreenInsets insets_;
    int framebufferWidth_ = 0, framebufferHeight_ = 0;
    bool focused_ = true, iconified_ = false, paused_ = false;
    int swapInterval_ = 1;
    bool pointerInput_ = true;
};

} // namespace rf
