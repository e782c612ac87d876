/*
 * Places the children by index in one pass, first finding a single shrink factor for the whole
 * grid, then applying it to positions and scales alike so that the gaps shrink with the cells.
 */
#include "game/skins/ShopGrid.hpp"

#include "platform/ui/RectTransform.hpp"

#include <algorithm>

namespace game {

void ShopGrid::Arrange() {
    const auto& cells = transform().children();
    if (cells.empty() || columns <= 0) return;
    // Rounds up so that a partly filled row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (int(cells.size()) + columns - 1) / columns;
    const rf::Vec2 pitch = cellSize + spacing;
    float fit = 1.0f;
    if (const auto* area = GetComponent<rf::RectTransform>()) {
        // The last column and row have no gap after them: 3 columns of 280 with gaps of 26 need
        // 306 * 3 - 26 = 892.
        const rf::Vec2 needed{pitch.x * float(columns) - spacing.x, pitch.y * float(rows) - spacing.y};
        fit = std::min({1.0f, area->sizeDelta.x / needed.x, area->sizeDelta.y / needed.y});
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = cells[i]->gameObject().GetComponent<rf::RectTransform>();
        if (!cell) continue;
        const int row = int(i) / columns, column = int(i) % columns;
        cell->anchorMin = cell->anchorMax = {0.5f, 1.0f};
        cell->pivot = {0.5f, 0.5f};
        cell->sizeDelta = cellSize;
        cell->anchoredPosition = {(float(column) - float(columns - 1) * 0.5f) * pitch.x * fit,
                                  -(cellSize.y * 0.5f + float(row) * pitch.y) * fit};
        cells[i]->SetLocalScale(rf::Vec3(fit, fit, 1.0f));
    }
}

} // namespace game
