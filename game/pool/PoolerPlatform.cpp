/*
 * Takes over the tag text that names a parking place.
 */
#include "game/pool/PoolerPlatform.hpp"

#include <utility>

namespace game {

PoolerPlatform::PoolerPlatform(std::string tag) : Tag(std::move(tag)) {}

} // namespace game
