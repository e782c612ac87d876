#pragma once
// A solid or pictured rectangle, optionally filled by an amount (progress bars, countdown rings).
#include "platform/core/Component.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Sprite.hpp"

#include <memory>

namespace rf {

class Image : public Behaviour<Image, Graphic> {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Where the fill starts: horizontal Left/Right, vertical Bottom/Top, radial from the
    // middle of an edge.
    enum Origin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
    enum Origin360 { Radial360Bottom = 0, Radial360Right = 1, Radial360Top = 2, Radial360Left = 3 };

    std::shared_ptr<Sprite> sprite; // null draws a solid rectangle
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount); // kept within 0..1

    void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) const override;

private:
    void AddRadial(UiMesh& mesh, const Rect& rect, Vec2 uvMin, Vec2 uvMax) const;

    float fillAmount_ = 1.0f;
};

} // namespace rf
