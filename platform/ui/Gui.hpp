#pragma once
// Immediate-mode labels drawn over everything else (the frame-time readout). Submit them
// during Update or LateUpdate; they are drawn by that frame's interface pass and dropped at
// the end of the frame. Rectangles are in screen pixels with the origin at the TOP left. The
// labels are kept by the current engine (Engine::TryGet); without one they are dropped.
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Rect.hpp"
#include "platform/ui/Text.hpp"

#include <string_view>

namespace rf {

struct GuiStyle {
    int fontSize = 14; // pixels
    Color color = Color::White();
    Alignment alignment = Alignment::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    bool wordWrap = false;
};

class Gui {
public:
    static void Label(Rect rect, std::string_view text, const GuiStyle& style);

    // Used by the interface pass.
    static int pendingCount();
    static void Draw(UiBatch& batch, Vec2 screenSize, UiMesh& scratch);
    static void Clear();
};

} // namespace rf
