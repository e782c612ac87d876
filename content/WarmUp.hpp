#pragma once
// The game scene's one-time art, made ahead in small steps among the steps that load the game
// scene behind the loading screen's bar: each picture is otherwise painted the first time it
// is drawn. Only an engine whose backend draws pictures every frame (a window) paints them
// ahead; a headless run keeps none it never shows.
#include "platform/core/Core.hpp"
#include "platform/ui/Sprite.hpp"

#include <vector>

namespace content {

// Whether this engine's render module draws pictures every frame.
bool DrawsPictures(rf::Engine& engine);
// Paints the share `part` (of `parts` shares) of the pictures: step `part` of `parts`.
void PaintShare(const std::vector<const rf::Sprite*>& pictures, int part, int parts);
// The shop's icons of this engine's skin catalogue.
std::vector<const rf::Sprite*> ShopIcons();

} // namespace content
