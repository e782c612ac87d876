#include "content/StackCatalogue.hpp"

#include <filesystem>
#include <string>

#include "game/tower/StackManager.hpp"

namespace content {
namespace {

// Rings whose bad run turns with the tower: `shift` sectors per ring, `badRun` sectors wide.
StackDescription Spiral(std::string name, int sides, int rings, int badRun, int shift, int gapEvery) {
    StackDescription stack{std::move(name), sides, {}};
    for (int r = 0; r < rings; ++r) {
        std::vector<uint8_t> kinds(size_t(sides), 1);
        for (int b = 0; b < badRun; ++b) kinds[size_t((r * shift + b) % sides)] = 0;
        if (gapEvery > 0 && r % gapEvery == gapEvery - 1) kinds[size_t((r * shift + badRun + 1) % sides)] = kGapSector;
        stack.rings.push_back(std::move(kinds));
    }
    return stack;
}

std::shared_ptr<rf::Texture> Gradient(rf::Color top, rf::Color bottom) {
    constexpr int kHeight = 64;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(kHeight) * 4);
    for (int y = 0; y < kHeight; ++y) {
        const float t = float(y) / float(kHeight - 1);
        const float channels[4] = {bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                                   bottom.b + (top.b - bottom.b) * t, 1.0f};
        for (float c : channels) pixels.push_back(uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
    }
    return rf::Texture::FromRgba8(1, kHeight, std::move(pixels));
}

} // namespace

std::vector<FamilyDescription> BuiltInFamilies() {
    std::vector<FamilyDescription> families;
    const int sides[3] = {8, 10, 12};
    const rf::Color parts[3][3] = {{{0.98f, 0.55f, 0.2f, 1}, {0.3f, 0.8f, 0.5f, 1}, {0.35f, 0.6f, 0.98f, 1}},
                                   {{0.95f, 0.35f, 0.55f, 1}, {0.98f, 0.8f, 0.25f, 1}, {0.55f, 0.45f, 0.95f, 1}},
                                   {{0.25f, 0.85f, 0.85f, 1}, {0.98f, 0.45f, 0.35f, 1}, {0.6f, 0.9f, 0.3f, 1}}};
    for (int f = 0; f < 3; ++f) {
        FamilyDescription family;
        family.id = f;
        const int s = sides[f];
        for (int t = 0; t < 3; ++t) {
            const rf::Color c = parts[f][t];
            family.themes.push_back({"Theme" + std::to_string(t), c, {c.r * 0.5f + 0.5f, c.g * 0.5f + 0.5f, c.b * 0.5f + 0.5f, 1}, {c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, 1}});
        }
        const std::string prefix = "Stack" + std::to_string(s) + "_";
        for (int e = 0; e < 5; ++e)
            family.easy.push_back(Spiral(prefix + "Easy" + std::to_string(e), s, 10 + e, 1 + e % 2, e % 3, e == 4 ? 4 : 0));
        for (int h = 0; h < 3; ++h)
            family.hard.push_back(Spiral(prefix + "Hard" + std::to_string(h), s, 12 + h, s / 3 + h, 1 + h, 3));
        families.push_back(std::move(family));
    }
    return families;
}

std::shared_ptr<const game::StackList> BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families,
                                                      const RingShape& ring) {
    auto list = std::make_shared<game::StackList>();
    auto placeholder = rf::Material::Create("Parts");
    for (const FamilyDescription& description : families) {
        game::StackObject family;
        family.id = description.id;
        for (const ThemeDescription& theme : description.themes) {
            // The theme colour is the tint: each part's own "_Color" marks its kind on top of it.
            auto material = rf::Material::Create("Parts");
            material->SetColor(rf::Material::kTint, theme.partColor);
            family.colorAndBG.push_back({material, Gradient(theme.backgroundTop, theme.backgroundBottom)});
        }
        for (const StackDescription& stack : description.easy)
            family.easyStack.emplace_back(BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
        for (const StackDescription& stack : description.hard)
            family.hardStack.emplace_back(BuildStackTemplate(templates, stack, ring, placeholder).GetComponent<game::StackManager>());
        list->stackList.push_back(std::move(family));
    }
    return list;
}

std::shared_ptr<const game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring) {
    const std::filesystem::path file = std::filesystem::path(RINGFALL_CONTENT_DIR) / "data" / "stacks.json";
    if (std::filesystem::exists(file))
        return BuildStackList(templates, game::StackCatalogLoader::LoadFile(file).families, ring);
    return BuildStackList(templates, BuiltInFamilies(), ring);
}

} // namespace content
