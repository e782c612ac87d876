#pragma once
// A ring of the tower: knows the kind of each of its parts and breaks all of them at once.
#include "game/tower/PartKind.hpp"
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace game {

class PlatformPartController;

inline constexpr const char* kGoodPlatformTag = "GoodPlatform";
inline constexpr const char* kBadPlatformTag = "BadPlatform";
inline constexpr const char* kFinishTag = "Finish";

struct NewPlatformControllerDesc {
    std::vector<uint8_t> platformsPartType{};                  // a PartKind code per part
    std::vector<rf::Ref<PlatformPartController>> _platforms{}; // the parts, index for index

    void VisitRefs(rf::RefVisitor& visit) { visit(_platforms); }
};

class NewPlatformController final : public rf::Behaviour<NewPlatformController>, private NewPlatformControllerDesc {
public:
    explicit NewPlatformController(const NewPlatformControllerDesc& desc = {})
        : NewPlatformControllerDesc(desc) {}
    const NewPlatformControllerDesc& desc() const { return *this; }

    // Tags and colours every part by its kind code.
    void InitPlatforms();
    // The kind of each part as model has them: a kept ring of the same size standing in for
    // a ring of another stack.
    void TakeKindsOf(const NewPlatformController& model) { platformsPartType = model.platformsPartType; }
    void SetRandomPlatformMat(const std::shared_ptr<rf::Material>& mat);
    // Detaches the ring (scoring it the first time), launches its parts and parks the ring
    // in the pool one second later. Safe to call more than once.
    void BreakAllPlatforms();

    void VisitRefs(rf::RefVisitor& visit) override { NewPlatformControllerDesc::VisitRefs(visit); }

    static constexpr rf::Color kBadColor{0.0f, 0.18431373f, 0.25490198f, 1.0f};
    static constexpr rf::Color kGoodColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    rf::Routine RemoveParts();
};

} // namespace game
