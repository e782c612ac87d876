#pragma once
// A ring breaker for rings without part kinds: breaks, scores once and is destroyed after 1 s.
#include "platform/core/Core.hpp"

#include <utility>
#include <vector>

namespace game {

class PlatformPartController;

struct PlatformControllerDesc {
    std::vector<rf::Ref<PlatformPartController>> _platforms{};

    void VisitRefs(rf::RefVisitor& visit) { visit(_platforms); }
};

class PlatformController : public rf::Behaviour<PlatformController>, private PlatformControllerDesc {
public:
    explicit PlatformController(PlatformControllerDesc desc = {}) : PlatformControllerDesc(std::move(desc)) {}

    void BreakAllPlatforms();

    void VisitRefs(rf::RefVisitor& visit) override { PlatformControllerDesc::VisitRefs(visit); }

private:
    rf::Routine RemoveParts();
};

} // namespace game
