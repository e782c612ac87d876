#pragma once
// The stack catalogue as the level builder uses it: families of stack templates (built in
// the templates scene) with their colour themes.
#include <memory>
#include <vector>

#include "content/Meshes.hpp"
#include "game/tower/StackList.hpp"

namespace content {

using game::FamilyDescription;
using game::ThemeDescription;

// A small built-in catalogue, used where no catalogue file is given.
std::vector<FamilyDescription> BuiltInFamilies();

// Makes the templates and theme assets of every family.
std::shared_ptr<const game::StackList> BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families,
                                                      const RingShape& ring);
// The catalogue file content/data/stacks.json when it is there (a fault in it stops the
// program with the loader's message), else the built-in catalogue.
std::shared_ptr<const game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring);

} // namespace content
