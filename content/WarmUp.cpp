/*
 * Collects the skins' icons and paints the textures of such a list one share per call, so the work
 * can be spread out.
 */
#include "content/WarmUp.hpp"

#include "content/ShopBuilder.hpp"
#include "platform/render/RenderModule.hpp"

namespace content {

bool DrawsPictures(rf::Engine& engine) {
    const rf::RenderModule* render = engine.Module<rf::RenderModule>();
    return render && render->DrawsPictures();
}

void PaintShare(const std::vector<const rf::Sprite*>& pictures, int part, int parts) {
    if (parts <= 0) return;
    // Neighbouring shares meet without gap or overlap: 10 pictures in 3 parts give 0-3, 3-6 and
    // 6-10, end excluded.
    const size_t first = pictures.size() * size_t(part) / size_t(parts);
    const size_t end = pictures.size() * size_t(part + 1) / size_t(parts);
    for (size_t i = first; i < end && i < pictures.size(); ++i)
        if (pictures[i] && pictures[i]->texture) pictures[i]->texture->Paint();
}

std::vector<const rf::Sprite*> ShopIcons() {
    std::vector<const rf::Sprite*> icons;
    // Borrowed pointers, which don't keep the icons alive; PaintShare skips null ones.
    for (const game::Ball& skin : SkinCatalogue()->listData) icons.push_back(skin.icon.get());
    return icons;
}

} // namespace content
