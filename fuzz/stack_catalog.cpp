// The stack catalogue (content/data/stacks.json) from any bytes: a catalogue within its bounds,
// or a StackCatalogError naming the field in one short line; nothing else.
#include "FuzzChecks.hpp"
#include "game/tower/StackCatalogLoader.hpp"

#include <cstdint>

// The checks go from the outside in: families, then each family's themes and template lists, then
// each stack's rings and each ring's sectors.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const game::StackCatalogDescription catalogue = game::StackCatalogLoader::Parse(text);
        fuzz::Require(!catalogue.families.empty() && catalogue.families.size() <= game::kMaxFamilies,
                      "families");
        for (const game::FamilyDescription& family : catalogue.families) {
            fuzz::Require(!family.themes.empty() && family.themes.size() <= game::kMaxThemes, "themes");
            fuzz::Require(!family.easy.empty() && family.easy.size() <= game::kMaxTemplates,
                          "easy templates");
            // Only the upper bound is checked: a family may have no hard templates, though it
            // needs at least one easy one.
            fuzz::Require(family.hard.size() <= game::kMaxTemplates, "hard templates");
            // Pointers to the two lists let one loop apply the same checks to both without copying
            // them.
            for (const auto* list : {&family.easy, &family.hard})
                for (const game::StackDescription& stack : *list) {
                    fuzz::Require(stack.rings.size() >= size_t(game::kMinStackRings) &&
                                      stack.rings.size() <= size_t(game::kMaxStackRings),
                                  "rings");
                    // Every ring must match its stack's side number exactly: with 8 sides, a ring
                    // of 7 or 9 sectors fails.
                    for (const auto& ring : stack.rings)
                        fuzz::Require(ring.size() == size_t(stack.sideNumber), "sectors");
                }
        }
    } catch (const game::StackCatalogError& error) {
        // Just the catalogue's own error counts as a refusal; another exception escapes and ends
        // the run.
        fuzz::RequireShortMessage(error.what());
    }
    return 0;
}
