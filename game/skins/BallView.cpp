/*
 * Finds skins in two ways: by the id written on a record, and by reading a stored id directly as a
 * list position, with position 0 as the fallback.
 */
#include "game/skins/BallView.hpp"

#include "platform/core/Log.hpp"

#include <string>

namespace game {

Ball* BallView::GetCellDataById(int id) {
    for (Ball& ball : listData)
        if (ball.id == id) return &ball;
    return nullptr;
}

const Ball* BallView::GetCellDataById(int id) const {
    // Casting const away only shares the search; the other overload reads the list without
    // changing it.
    return const_cast<BallView*>(this)->GetCellDataById(id);
}

int BallView::WornIndex(int storedId) const {
    if (listData.empty()) return -1;
    if (storedId >= 0 && size_t(storedId) < listData.size()) return storedId;
    rf::Log::Warning("Stored ball_Id " + std::to_string(storedId) + " names no skin of the " +
                     std::to_string(listData.size()) + "-skin catalogue; wearing skin 0");
    return 0;
}

} // namespace game
