#pragma once
// Immediate-mode labels drawn over everything else (the frame-time readout). Submit them in
// OnGUI (or any time earlier in the frame); they are drawn by that frame's overlay pass and
// dropped at the end of the frame. Rectangles are in screen pixels with the origin at the TOP
// left. The labels are kept by the current engine (Engine::TryGet); without one they are
// dropped.
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Rect.hpp"
#include "platform/ui/Text.hpp"

#include <string>
#include <string_view>

namespace rf {

struct GuiStyle {
    int fontSize = 14; // pixels
    Color color = Color::White();
    Alignment alignment = Alignment::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    bool wordWrap = false;
};

struct GuiLabel {
    Rect rect;
    std::string text;
    GuiStyle style;
};

class Gui {
public:
    static void Label(Rect rect, std::string_view text, const GuiStyle& style);

    // Used by the interface pass (and by tests, to read what a frame submitted).
    static int pendingCount();
    static const GuiLabel* Pending(int index); // null past the end
    static void Draw(UiBatch& batch, Vec2 screenSize, UiMesh& scratch);
    static void Clear();
};

} // namespace rf
