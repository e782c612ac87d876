/*
 * Queues text labels on the current engine and turns them into batch triangles when asked to draw.
 * Label fills the next slot, Draw lays out the live slots in submission order without consuming
 * them, and Clear rewinds the count. Labels drawn but not cleared would therefore appear again in
 * the next draw.
 */
#include "platform/ui/Gui.hpp"

#include "platform/core/Engine.hpp"

#include <string>
#include <vector>

namespace rf {
namespace {

// Slots are reused frame after frame so their strings keep their storage.
struct Labels {
    // Only slots below count are live; those past it may hold text from earlier frames.
    std::vector<GuiLabel> slots;
    size_t count = 0;
};

Labels* PendingLabels() {
    Engine* engine = Engine::TryGet();
    return engine ? &engine->Extension<Labels>() : nullptr;
}

} // namespace

void Gui::Label(Rect rect, std::string_view text, const GuiStyle& style) {
    Labels* pending = PendingLabels();
    if (!pending) return;
    Labels& labels = *pending;
    if (labels.count == labels.slots.size()) labels.slots.emplace_back();
    auto& slot = labels.slots[labels.count++];
    slot.rect = rect;
    slot.text.assign(text);
    slot.style = style;
}

int Gui::pendingCount() {
    const Labels* labels = PendingLabels();
    return labels ? int(labels->count) : 0;
}

// The pointer leads into the slot vector, so a later Label that grows it leaves the pointer
// dangling.
const GuiLabel* Gui::Pending(int index) {
    const Labels* labels = PendingLabels();
    return labels && index >= 0 && size_t(index) < labels->count ? &labels->slots[size_t(index)] : nullptr;
}

void Gui::Draw(UiBatch& batch, Vec2 screenSize, UiMesh& scratch) {
    const Labels* pending = PendingLabels();
    if (!pending) return;
    const Labels& labels = *pending;
    for (size_t i = 0; i < labels.count; ++i) {
        const auto& label = labels.slots[i];
        TextSettings settings;
        settings.fontSize = float(label.style.fontSize);
        settings.fontStyle = label.style.fontStyle;
        settings.color = label.style.color;
        settings.alignment = label.style.alignment;
        settings.richText = false;
        settings.wrap = label.style.wordWrap;
        // Layout wants y up from the bottom: on a screen 1000 high, a label at y 10 with height 20
        // moves to 970.
        const Rect flipped{label.rect.x, screenSize.y - label.rect.y - label.rect.height, label.rect.width,
                           label.rect.height};
        scratch.Clear();
        LayoutText(scratch, label.text, settings, flipped, 1.0f);
        AppendToBatch(batch, scratch, Affine2{});
    }
}

void Gui::Clear() {
    if (Labels* labels = PendingLabels()) labels->count = 0;
}

} // namespace rf
