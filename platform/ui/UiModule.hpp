#pragma once
// Ties the interface to the engine: turns pointer presses into button clicks every frame
// and draws every active canvas, then (in the overlay half of the frame) the immediate-mode
// labels, as one interface layer.
// The application adds it with Engine::AddModule and RenderModule::AddUiLayer.
#include "platform/core/Engine.hpp"
#include "platform/render/UiBatch.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Text.hpp"

#include <memory>
#include <string>
#include <vector>

namespace rf {

class UiModule final : public EngineModule, public UiLayer {
public:
    UiModule();

    void Advance(float dt, float unscaledDt) override;
    void EndFrame() override;
    // Gives every label of the new scene, shown or not yet, room for its laid-out text now,
    // while the scene loads, rather than the first time a panel of it shows.
    void SceneLoaded(Scene& scene) override;
    // Notes the labels attached since, so that a load visits those and not every component.
    bool WatchesAttachments() const override { return true; }
    void ComponentAttached(Component& component) override;
    void BuildUi(UiBatch& batch, Vec2 screenSize) override;
    void BuildOverlay(UiBatch& batch, Vec2 screenSize) override;

    // Room for labels to keep their laid-out text in, handed back when a label goes: a scene
    // loaded again lays its labels out in the storage of the last one's. A label takes the
    // smallest spare with room for `glyphs`, so long labels find the long ones' storage; what
    // it is given reads as a fresh, never laid out text.
    std::unique_ptr<LaidOutText> TakeLaidOutText(size_t glyphs = 0);
    void ReturnLaidOutText(std::unique_ptr<LaidOutText> laidOut);
    size_t spareLaidOutTexts() const { return spareLaidOut_.size(); }

    // Room for label texts longer than a string holds in place, handed back when a label goes:
    // the labels of a scene loaded again set their texts in the last ones' storage. A label
    // takes the smallest with room for `size` characters (an empty string when none has); at
    // most kSpareTextsLimit are kept.
    std::string TakeTextRoom(size_t size);
    // Keeps the text's storage if it is on the heap and a place is free (the text then reads
    // empty).
    void ReturnTextRoom(std::string& text);
    size_t spareTextRooms() const { return spareTexts_.size(); }
    static constexpr size_t kSpareTextsLimit = 64;

private:
    Button* ButtonUnder(Vec2 screenPoint);

    Ref<Button> pressed_;
    std::vector<RaycastResult> hits_;
    std::vector<const Canvas*> canvases_;
    UiMesh scratch_;
    std::vector<std::unique_ptr<LaidOutText>> spareLaidOut_;
    std::vector<size_t> spareRooms_; // GlyphRoom of each spare, made when it came back
    std::vector<std::string> spareTexts_;
    // Labels attached outside the templates that no loaded scene has held yet.
    std::vector<Ref<Text>> unprepared_;
};

} // namespace rf
