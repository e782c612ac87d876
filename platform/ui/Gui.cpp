#include "platform/ui/Gui.hpp"

#include <string>
#include <vector>

namespace rf {
namespace {

struct Label {
    Rect rect;
    std::string text;
    GuiStyle style;
};

// Slots are reused frame after frame so their strings keep their storage.
struct Labels {
    std::vector<Label> slots;
    size_t count = 0;
};

Labels& Pending() {
    static Labels labels;
    return labels;
}

} // namespace

void Gui::Label(Rect rect, std::string_view text, const GuiStyle& style) {
    Labels& labels = Pending();
    if (labels.count == labels.slots.size()) labels.slots.emplace_back();
    auto& slot = labels.slots[labels.count++];
    slot.rect = rect;
    slot.text.assign(text);
    slot.style = style;
}

int Gui::pendingCount() {
    return int(Pending().count);
}

void Gui::Draw(UiBatch& batch, Vec2 screenSize, UiMesh& scratch) {
    const Labels& labels = Pending();
    for (size_t i = 0; i < labels.count; ++i) {
        const auto& label = labels.slots[i];
        TextSettings settings;
        settings.fontSize = float(label.style.fontSize);
        settings.fontStyle = label.style.fontStyle;
        settings.color = label.style.color;
        settings.alignment = label.style.alignment;
        settings.richText = false;
        settings.wrap = label.style.wordWrap;
        const Rect flipped{label.rect.x, screenSize.y - label.rect.y - label.rect.height, label.rect.width,
                           label.rect.height};
        scratch.Clear();
        LayoutText(scratch, label.text, settings, flipped, 1.0f);
        AppendToBatch(batch, scratch, Affine2{});
    }
}

void Gui::Clear() {
    Pending().count = 0;
}

} // namespace rf
