/*
 * Fills the skin shop with one cell per catalogue record and turns taps on the cells into a
 * selection or an advert unlock. Awake builds the cells, then marks the worn skin. Two lists run
 * in parallel, so a cell's index also finds its record. A tap on an unlocked cell selects it at
 * once, while an advert skin goes through the reward callback first; both paths end in Select,
 * which passes the id to onSelectBall.
 */
#include "game/skins/BallSelector.hpp"

#include "game/ads/GameAds.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/screens/GameUI.hpp"

namespace game {

void BallSelector::Awake() {
    if (!ballView) return;
    listBallUi = CellsRoom::Take();
    cellRecords_ = RecordsRoom::Take();
    LoadFromData(ballView->listData);
    const int worn = ballView->WornIndex(rf::Prefs::GetInt(kBallIdPref, 0));
    // With no prefab the cell list stays empty, so an index valid in the catalogue can still lie
    // past its end.
    if (worn < 0 || size_t(worn) >= listBallUi.size() || !listBallUi[size_t(worn)]) return;
    BallViewUI& cell = *listBallUi[size_t(worn)];
    const Ball& record = ballView->listData[size_t(worn)];
    cell.SetSelectState(true);
    cell.SetLockState(record.isLocked, record);
}

void BallSelector::OnDestroy() {
    CellsRoom::Give(listBallUi);
    RecordsRoom::Give(cellRecords_);
}

void BallSelector::LoadFromData(std::vector<Ball>& listBallData) {
    if (!ballUiPrefab) return;
    listBallUi.reserve(listBallUi.size() + listBallData.size());
    cellRecords_.reserve(listBallUi.capacity());
    for (Ball& record : listBallData) {
        rf::GameObject& object = makeCell ? makeCell(*ballUiPrefab, ballUiContainer.Get())
                                          : rf::Instantiate(*ballUiPrefab, ballUiContainer.Get(), false);
        BallViewUI* cell = object.GetComponent<BallViewUI>();
        if (!cell) continue;
        const size_t index = listBallUi.size();
        listBallUi.emplace_back(cell);
        // Points into the caller's vector: adding or removing records there while the cells live
        // would leave this dangling.
        cellRecords_.push_back(&record);
        cell->id = record.id;
        cell->SetIconSprite(record.icon);
        cell->SetSelectState(false);
        cell->SetLockState(record.isLocked, record);
        // A handle and an index: small enough to live inside the callback, so that a shop
        // built for each level takes nothing from the heap for its taps.
        cell->onClick = [self = rf::Ref<BallSelector>(this), index] {
            if (self) self->OnCellTapped(index);
        };
    }
}

void BallSelector::OnCellTapped(size_t cellIndex) {
    if (cellIndex >= listBallUi.size()) return;
    if (BallViewUI* cell = listBallUi[cellIndex].Get()) OnCellTapped(*cell, *cellRecords_[cellIndex]);
}

void BallSelector::OnCellTapped(BallViewUI& cell, Ball& record) {
    if (!cell.IsLocked())
        Select(cell);
    else if (record.unlockType == UnlockType::Ads)
        WatchAdToUnlock(cell, record);
    // A score or level skin that is still locked ignores the tap.
}

void BallSelector::WatchAdToUnlock(BallViewUI& cell, Ball& record) {
    // The advert may finish after the shop has gone, so both objects are held by handle and tested
    // before use.
    auto completion = [self = rf::Ref<BallSelector>(this), ui = rf::Ref<BallViewUI>(&cell),
                       data = &record](bool watched) {
        if (!self) return;
        if (!watched) {
            self->ShowNoAdWarning();
            return;
        }
        if (ui) self->AdWatched(*ui, *data);
    };
    if (GameAds* ads = GameAds::Get())
        ads->ShowRewardAd(completion);
    else
        completion(false); // no ad manager: no advert is ready
}

void BallSelector::AdWatched(BallViewUI& cell, Ball& record) {
    cell.watchAds += 1;
    cell.ShowWatchedAds(record);
    // With a condition of 3, a count going from 1 to 2 stops here; the next advert makes it 3 and
    // unlocks the skin.
    if (cell.watchAds < record.unlockCondition) return;
    record.isLocked = false;
    cell.SetLockState(false, record);
    Select(cell);
}

void BallSelector::ShowNoAdWarning() {
    if (GameUI* ui = transform().root().gameObject().GetComponent<GameUI>()) ui->CantGetRewardAd();
}

void BallSelector::Select(BallViewUI& ballUi) {
    // The chosen cell is skipped here, so it isn't switched off just before being switched on.
    for (auto& cell : listBallUi)
        if (cell && cell.Get() != &ballUi) cell->SetSelectState(false);
    ballUi.SetSelectState(true);
    if (onSelectBall) onSelectBall(ballUi.id);
}

} // namespace game
