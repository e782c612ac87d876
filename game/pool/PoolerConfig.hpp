#pragma once
// One pool of the tagged object pool: which template is copied and how many copies are made
// at once, when the pool is built and again each time it runs dry.
#include "platform/core/Core.hpp"

#include <cstdint>
#include <string>

namespace game {

class PoolerConfig {
public:
    PoolerConfig(std::string tag, rf::Ref<rf::GameObject> prefab, int32_t size);

    std::string Tag;
    rf::Ref<rf::GameObject> Prefab;
    int32_t Size = 0;
};

} // namespace game
