#pragma once
// Anything the canvas draws: a colour (with alpha) and whether the pointer ray-cast sees it.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/ui/UiMesh.hpp"

namespace rf {

class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;

    // Fills mesh with this graphic's triangles inside rect (local units). pixelsPerUnit says
    // how many screen pixels one local unit covers, so text can pick a sharp atlas.
    virtual void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) const = 0;
};

} // namespace rf
