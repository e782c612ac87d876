#pragma once
// The skin catalogue: every ball skin in shop order. It lives for the whole application run;
// unlocking clears a record's isLocked in place, and the next launch starts from the
// authored values again.
#include "game/skins/Ball.hpp"

#include <vector>

namespace game {

class BallView {
public:
    std::vector<Ball> listData; // ids 0, 1, 2, ... in list order

    // The first record with this id, or null.
    Ball* GetCellDataById(int id);
    const Ball* GetCellDataById(int id) const;

    // The list position of the skin to wear for a stored choice. A choice with no record (an
    // edited store, a catalogue that shrank) wears skin 0 and logs a warning. -1 when the
    // catalogue is empty.
    int WornIndex(int storedId) const;
};

} // namespace game
