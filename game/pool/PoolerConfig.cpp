/*
 * Stores one pool's tag, template and batch size as given, unchecked.
 */
#include "game/pool/PoolerConfig.hpp"

#include <utility>

namespace game {

PoolerConfig::PoolerConfig(std::string tag, rf::Ref<rf::GameObject> prefab, int32_t size)
    : Tag(std::move(tag)), Prefab(prefab), Size(size) {}

} // namespace game
