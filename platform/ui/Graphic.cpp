/*
 * Looks the RectTransform up on each call; no pointer is cached here.
 */
#include "platform/ui/Graphic.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/ui/RectTransform.hpp"

namespace rf {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

} // namespace rf
