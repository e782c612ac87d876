#pragma once
// The skin shop list: one cell per skin of the catalogue, built when the game scene loads.
// A tap on an unlocked cell wears that skin at once; a tap on a locked advert skin asks for a
// rewarded advert and counts it towards the skin's threshold; other locked cells ignore taps.
#include "game/common/KeptRoom.hpp"
#include "game/skins/BallView.hpp"
#include "game/skins/BallViewUI.hpp"
#include "platform/core/Core.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace game {

struct BallSelectorDesc {
    rf::Ref<rf::GameObject> ballUiPrefab{}; // cell template carrying a BallViewUI
    rf::Ref<rf::Transform> ballUiContainer{};
    std::shared_ptr<BallView> ballView{};
    // Where the cells come from: new copies of the template unless set (the game keeps the
    // last scene's cells and puts them back).
    std::function<rf::GameObject&(const rf::GameObject& cellTemplate, rf::Transform* parent)> makeCell{};

    void VisitRefs(rf::RefVisitor& visit) {
        visit(ballUiPrefab);
        visit(ballUiContainer);
    }
};

class BallSelector : public rf::Behaviour<BallSelector>, private BallSelectorDesc {
public:
    explicit BallSelector(BallSelectorDesc desc = {}) : BallSelectorDesc(std::move(desc)) {}
    const BallSelectorDesc& desc() const { return *this; }

    void Awake() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override {
        BallSelectorDesc::VisitRefs(visit);
        visit(listBallUi);
    }

    // Builds one cell per record, in list order. The records must outlive the cells (the
    // catalogue lives for the whole application run).
    void LoadFromData(std::vector<Ball>& listBallData);
    // Makes ballUi the only selected cell and reports its skin id.
    void Select(BallViewUI& ballUi);

    std::function<void(int)> onSelectBall; // the level builder wears and stores the choice

    // The cells, in catalogue order.
    const std::vector<rf::Ref<BallViewUI>>& Cells() const { return listBallUi; }

private:
    void OnCellTapped(size_t cellIndex);
    void OnCellTapped(BallViewUI& cell, Ball& record);
    void WatchAdToUnlock(BallViewUI& cell, Ball& record);
    void AdWatched(BallViewUI& cell, Ball& record);
    void ShowNoAdWarning();

    std::vector<rf::Ref<BallViewUI>> listBallUi;
    std::vector<Ball*> cellRecords_; // the record of each cell, beside listBallUi
    using CellsRoom = KeptRoom<struct BallSelectorCells, std::vector<rf::Ref<BallViewUI>>>;
    using RecordsRoom = KeptRoom<struct BallSelectorRecords, std::vector<Ball*>>;
};

} // namespace game
