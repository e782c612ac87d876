#pragma once
// The browser shell (web build only): a WebGL 2 context on the page's canvas, whose drawing
// buffer follows the canvas's CSS box at the device's pixel ratio. It feeds the primary
// pointer into the engine's input (pixels, origin bottom-left) and the canvas size, pixel
// ratio and the page's safe-area insets into Screen. The page's lifecycle (hidden, shown,
// unloaded) belongs to the runner, which also owns the frame loop.
#include "platform/core/Engine.hpp"

#include <memory>

namespace rf {

struct CanvasDesc {
    const char* selector = "#canvas";
    // Multisampling is asked for only where pixels are coarse; at a pixel ratio of 2 or more
    // edges are fine without it and a phone's fill rate goes to the game instead.
    float antialiasBelowPixelRatio = 2.0f;
};

class CanvasWindow {
public:
    // Null (with a warning) when the browser offers no WebGL 2 context.
    static std::unique_ptr<CanvasWindow> Open(const CanvasDesc& desc, Engine& engine);
    ~CanvasWindow();
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    // Reads the canvas's CSS size, the pixel ratio and the safe-area insets again, resizes the
    // drawing buffer and updates Screen. Resizes and rotations call it; so may the runner.
    void UpdateScreen();
    // Ends a press in progress: a page that is hidden mid-press never sees the finger lift.
    void ReleasePointer();

    int width() const { return width_; }
    int height() const { return height_; }
    bool contextLost() const { return contextLost_; }

private:
    CanvasWindow(const CanvasDesc& desc, Engine& engine, int context);
    Vec2 ToPixels(double cssX, double cssY) const;
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);

    struct Callbacks;
    friend struct Callbacks;

    const char* selector_;
    Engine* engine_;
    int context_;
    int width_ = 0, height_ = 0;
    double cssWidth_ = 1, cssHeight_ = 1;
    // The touch that went down first while none was down; other fingers are ignored until it lifts.
    long primaryTouch_ = -1;
    bool touchDown_ = false, mouseDown_ = false, contextLost_ = false;
};

} // namespace rf
