#pragma once
// The stack catalogue as the level builder uses it: families of stack templates (built in
// the templates scene) with their colour themes.
#include <memory>
#include <vector>

#include "content/Meshes.hpp"
#include "game/tower/StackList.hpp"

namespace content {

struct ThemeDescription {
    rf::Color partColor;
    rf::Color backgroundTop, backgroundBottom; // a vertical gradient drawn at start-up
};

struct FamilyDescription {
    int id = 0;
    std::vector<ThemeDescription> themes;
    std::vector<StackDescription> easy, hard;
};

// A small built-in catalogue, used where no catalogue file is given.
std::vector<FamilyDescription> BuiltInFamilies();

// Makes the templates and theme assets of every family.
std::shared_ptr<const game::StackList> BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families,
                                                      const RingShape& ring);
std::shared_ptr<const game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring);

} // namespace content
