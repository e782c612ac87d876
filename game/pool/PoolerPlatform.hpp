#pragma once
// A parking place of the object pool: objects parked under its tag are hidden for good.
#include <string>

namespace game {

class PoolerPlatform {
public:
    explicit PoolerPlatform(std::string tag);

    std::string Tag;
};

} // namespace game
