#pragma once
// The stack catalogue as the level builder uses it: families of stack templates (built in
// the templates scene) with their colour themes.
#include "content/Meshes.hpp"
#include "game/tower/StackList.hpp"

#include <memory>
#include <vector>

namespace content {

using game::FamilyDescription;
using game::ThemeDescription;

// Makes the theme assets of every family; a family's stack templates are made in the templates
// scene the first time a level draws the family.
std::shared_ptr<game::StackList>
BuildStackList(rf::Scene& templates, const std::vector<FamilyDescription>& families, const RingShape& ring);
// The catalogue file stacks.json; a missing file or a fault in it stops the program with the
// loader's message naming the file and the field.
std::shared_ptr<game::StackList> BuildStackCatalogue(rf::Scene& templates, const RingShape& ring);

} // namespace content
