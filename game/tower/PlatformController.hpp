#pragma once
// A ring breaker for rings without part kinds: breaks, scores once and is destroyed after 1 s.
#include "platform/core/Core.hpp"

#include <vector>

namespace game {

class PlatformPartController;

class PlatformController : public rf::Behaviour<PlatformController> {
public:
    void BreakAllPlatforms();

    void VisitRefs(rf::RefVisitor& visit) override { visit(_platforms); }

    std::vector<rf::Ref<PlatformPartController>> _platforms;

private:
    rf::Routine RemoveParts();
};

} // namespace game
