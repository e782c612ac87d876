/*
 * Connects a page's canvas to the engine: it creates the WebGL context, listens for browser events
 * and keeps Screen in step with the canvas. Open makes the context before the window exists, and
 * the constructor then registers the handlers and measures the canvas. Pointer events go from
 * Callbacks through ToPixels, which relies on the sizes UpdateScreen last stored, and on into the
 * engine's input. The touch and mouse flags are shared by the handlers and ReleasePointer, so that
 * one press at a time reaches the input.
 */
#include "platform/render/CanvasWindow.hpp"

#include "platform/core/Log.hpp"
#include "platform/render/Screen.hpp"

#include <cmath>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

// clang-format off
// The page's safe-area insets in CSS pixels (top, right, bottom, left), read from a hidden
// element padded by the CSS env() values; all zero where the browser has none.
EM_JS(void, rf_canvas_safe_insets, (float* out), {
    var probe = document.getElementById("rf-safe-area");
    if (!probe) {
        // Made on the first call and found by its id afterwards. Script cannot read env() values
        // directly, but the computed padding gives them in pixels.
        probe = document.createElement("div");
        probe.id = "rf-safe-area";
        probe.style.cssText = "position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;" +
                              "padding:env(safe-area-inset-top) env(safe-area-inset-right) " +
                              "env(safe-area-inset-bottom) env(safe-area-inset-left)";
        document.body.appendChild(probe);
    }
    var style = getComputedStyle(probe);
    HEAPF32[out >> 2] = parseFloat(style.paddingTop) || 0;
    HEAPF32[(out >> 2) + 1] = parseFloat(style.paddingRight) || 0;
    HEAPF32[(out >> 2) + 2] = parseFloat(style.paddingBottom) || 0;
    HEAPF32[(out >> 2) + 3] = parseFloat(style.paddingLeft) || 0;
});

// The canvas's top-left corner in the viewport, CSS pixels: pointer events come in viewport
// coordinates.
EM_JS(void, rf_canvas_origin, (const char* selector, float* out), {
    var canvas = document.querySelector(UTF8ToString(selector));
    var box = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF32[out >> 2] = box.left;
    HEAPF32[(out >> 2) + 1] = box.top;
});
// clang-format on

namespace rf {
namespace {

constexpr int kLeftButton = 0;

} // namespace

// Static functions fit Emscripten's C callback signatures; `user` is the window passed at
// registration. Returning EM_TRUE prevents the browser's default action for the event.
struct CanvasWindow::Callbacks {
    static EM_BOOL Touch(int type, const EmscriptenTouchEvent* event, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = event->touches[i];
            // The event also lists fingers that did not change; only the changed ones matter here.
            if (!touch.isChanged) continue;
            const Vec2 at = self->ToPixels(double(touch.clientX), double(touch.clientY));
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (self->touchDown_) continue;
                self->touchDown_ = true;
                self->primaryTouch_ = touch.identifier;
                self->PointerDown(at);
            } else if (self->touchDown_ && touch.identifier == self->primaryTouch_) {
                // Anything that is neither a start nor a move is an end or a cancel, and both
                // finish the press.
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self->PointerMove(at);
                } else {
                    self->touchDown_ = false;
                    self->primaryTouch_ = -1;
                    self->PointerUp(at);
                }
            }
        }
        return EM_TRUE; // no scrolling, no zoom, no mouse events made up from the touch
    }

    static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* event, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        const Vec2 at = self->ToPixels(double(event->clientX), double(event->clientY));
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
            // A mouse press is dropped while a touch or an earlier mouse press is held, so the
            // input does not get a second down before the up.
            if (event->button != kLeftButton || self->touchDown_ || self->mouseDown_) return EM_FALSE;
            self->mouseDown_ = true;
            self->PointerDown(at);
            return EM_TRUE;
        }
        if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
            // The release is heard on the whole window, so one whose press did not start on the
            // canvas arrives here too and is ignored.
            if (event->button != kLeftButton || !self->mouseDown_) return EM_FALSE;
            self->mouseDown_ = false;
            self->PointerUp(at);
            return EM_FALSE;
        }
        // Moves are passed on with no button held as well, but not during a touch, which then
        // steers the pointer alone.
        if (!self->touchDown_) self->PointerMove(at);
        return EM_FALSE;
    }

    static EM_BOOL Resize(int, const EmscriptenUiEvent*, void* user) {
        static_cast<CanvasWindow*>(user)->UpdateScreen();
        return EM_FALSE;
    }

    static EM_BOOL Rotate(int, const EmscriptenOrientationChangeEvent*, void* user) {
        static_cast<CanvasWindow*>(user)->UpdateScreen();
        return EM_FALSE;
    }

    static EM_BOOL ContextLost(int, const void*, void* user) {
        // Nothing resets the flag, so contextLost() stays true for the rest of this window's life.
        static_cast<CanvasWindow*>(user)->contextLost_ = true;
        Log::Warning("CanvasWindow: the browser took the WebGL context away");
        return EM_TRUE;
    }
};

std::unique_ptr<CanvasWindow> CanvasWindow::Open(const CanvasDesc& desc, Engine& engine) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    // The comparison is strict: with the default limit of 2, a ratio of 1.5 asks for antialiasing
    // and a ratio of exactly 2 does not.
    attributes.antialias = emscripten_get_device_pixel_ratio() < double(desc.antialiasBelowPixelRatio);
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(desc.selector, &attributes);
    // Emscripten reports a failed creation as a handle of zero or below.
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        Log::Warning("CanvasWindow: this browser offers no WebGL 2 context");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CanvasWindow>(new CanvasWindow(desc, engine, int(context)));
}

// Only the selector's pointer is kept, so its string must outlive the window, as a literal does.
// The handlers hold `this`, so the window must stay at one address.
CanvasWindow::CanvasWindow(const CanvasDesc& desc, Engine& engine, int context)
    : selector_(desc.selector), engine_(&engine), context_(context) {
    emscripten_set_touchstart_callback(selector_, this, EM_TRUE, Callbacks::Touch);
    emscripten_set_touchmove_callback(selector_, this, EM_TRUE, Callbacks::Touch);
    emscripten_set_touchend_callback(selector_, this, EM_TRUE, Callbacks::Touch);
    emscripten_set_touchcancel_callback(selector_, this, EM_TRUE, Callbacks::Touch);
    emscripten_set_mousedown_callback(selector_, this, EM_TRUE, Callbacks::Mouse);
    // Moves and the release are followed outside the canvas too, so a drag off the edge ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Callbacks::Mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Callbacks::Mouse);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, Callbacks::Resize);
    emscripten_set_orientationchange_callback(this, EM_FALSE, Callbacks::Rotate);
    emscripten_set_webglcontextlost_callback(selector_, this, EM_FALSE, Callbacks::ContextLost);
    // Measures at once, since no resize event need come before the first frame.
    UpdateScreen();
}

CanvasWindow::~CanvasWindow() {
    // The handlers point at this window, so they must be gone before it is.
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void CanvasWindow::UpdateScreen() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(selector_, &cssWidth, &cssHeight);
    if (cssWidth < 1 || cssHeight < 1) return; // not laid out (a hidden page): keep the last size
    // A page zoomed out can report a ratio below 1; the buffer then still gets one pixel per CSS
    // pixel.
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    cssWidth_ = cssWidth;
    cssHeight_ = cssHeight;
    // Rounded to whole pixels: 412 CSS pixels at a ratio of 2.625 make 1081.5, so 1082. The insets
    // below are scaled by the rounded size over the CSS size, not by the ratio, to agree with the
    // real buffer.
    width_ = int(std::lround(cssWidth * ratio));
    height_ = int(std::lround(cssHeight * ratio));
    emscripten_set_canvas_element_size(selector_, width_, height_);

    float insets[4] = {0, 0, 0, 0}; // top, right, bottom, left, CSS pixels
    rf_canvas_safe_insets(insets);
    const float sx = float(width_) / float(cssWidth), sy = float(height_) / float(cssHeight);
    const float left = insets[3] * sx, right = insets[1] * sx;
    const float top = insets[0] * sy, bottom = insets[2] * sy;

    // Starts from the current metrics, so fields not set here keep their values.
    ScreenMetrics metrics = Screen::metrics();
    metrics.width = width_;
    metrics.height = height_;
    // CSS defines an inch as 96 pixels, so a ratio of 2 gives 192.
    metrics.dpi = float(96.0 * ratio);
    // The origin is at the bottom left, so the bottom inset is the area's y. With a height of
    // 2556, a top inset of 177 and a bottom one of 102, the area starts at 102 and is 2277 high.
    metrics.safeArea = {left, bottom, std::max(0.0f, float(width_) - left - right),
                        std::max(0.0f, float(height_) - top - bottom)};
    metrics.orientation = width_ > height_ ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    Screen::SetMetrics(metrics);
}

// Maps a viewport position to buffer pixels. With the canvas 20 from the left, 400 CSS pixels wide
// and 800 buffer pixels wide, a cssX of 120 gives 200. Results are not clamped, so a drag past the
// edge can go negative or beyond the size. The divisors start at 1 and UpdateScreen stores nothing
// smaller, so they are never zero.
Vec2 CanvasWindow::ToPixels(double cssX, double cssY) const {
    float origin[2] = {0, 0};
    // Read for each event, because scrolling or layout can move the canvas without a resize.
    rf_canvas_origin(selector_, origin);
    const double x = (cssX - origin[0]) * double(width_) / cssWidth_;
    const double y = (cssY - origin[1]) * double(height_) / cssHeight_;
    // CSS y grows downwards, so it is flipped: the canvas's top edge becomes height_.
    return {float(x), float(double(height_) - y)};
}

void CanvasWindow::PointerDown(Vec2 position) {
    engine_->input().PushDown(position);
}
void CanvasWindow::PointerMove(Vec2 position) {
    engine_->input().PushMove(position);
}
void CanvasWindow::PointerUp(Vec2 position) {
    engine_->input().PushUp(position);
}

void CanvasWindow::ReleasePointer() {
    if (!touchDown_ && !mouseDown_) return;
    // With the flags cleared, a late touch end or mouse release is ignored and does not send a
    // second up.
    touchDown_ = mouseDown_ = false;
    primaryTouch_ = -1;
    // No event supplies a position here, so the release happens at the input's current one.
    engine_->input().PushUp(engine_->input().position());
}

} // namespace rf
