#pragma once
// One ball skin of the catalogue: how it is unlocked, what it looks like worn and in the shop,
// and how many runs were played in it.
#include "game/skins/UnlockType.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/ui/Sprite.hpp"

#include <memory>
#include <optional>

namespace game {

struct Ball {
    int id = 0; // equals the record's position in the catalogue
    UnlockType unlockType = UnlockType::Score;
    int unlockCondition = 0; // running score, level number or adverts to watch
    std::shared_ptr<rf::Sprite> icon;
    std::shared_ptr<rf::Mesh> mesh;
    std::shared_ptr<rf::Material> material;
    std::optional<rf::Color> limbs; // the colour of the ball's spines; none for a skin without them
    bool isLocked = true;
    int skinCount = 0; // finished runs played in this skin, folded in when the player changes skin
};

} // namespace game
