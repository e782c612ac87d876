#include "game/tower/StackList.hpp"

namespace game {

size_t StackList::TemplateCount() const {
    size_t count = 0;
    for (const StackObject& family : stackList) count += family.easyStack.size() + family.hardStack.size();
    return count;
}

} // namespace game
