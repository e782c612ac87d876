#include "platform/ui/UiModule.hpp"

#include "platform/core/Input.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/Gui.hpp"

namespace rf {

UiModule::UiModule() {
    hits_.reserve(32);
    canvases_.reserve(8);
    scratch_.vertices.reserve(1024);
    scratch_.indices.reserve(1536);
    spareLaidOut_.reserve(256);
    spareRooms_.reserve(256);
    spareTexts_.reserve(kSpareTextsLimit);
    unprepared_.reserve(256);
}

// The handler of a hit is the nearest button at or above the top element.
Button* UiModule::ButtonUnder(Vec2 screenPoint) {
    EventSystem::RaycastAll(screenPoint, hits_);
    if (hits_.empty()) return nullptr;
    GameObject* top = hits_.front().gameObject.Get();
    return top ? top->GetComponentInParent<Button>() : nullptr;
}

void UiModule::Advance(float /*dt*/, float /*unscaledDt*/) {
    // Runs on unscaled frames too: buttons work while game time is stopped. The frame's
    // presses and releases are taken in order, each where it happened, so a quick tap clicks
    // and a release that ends an earlier hold never clicks what the next press lands on.
    Engine* engine = Engine::TryGet();
    if (!engine) return;
    // Listeners may push new events; those wait in the pending list for the next frame.
    for (const PointerEvent& event : engine->input().frameEvents()) {
        if (event.action == PointerAction::Down) {
            pressed_ = ButtonUnder(event.position);
        } else if (event.action == PointerAction::Up) {
            Button* released = ButtonUnder(event.position);
            Button* pressed = pressed_.Get();
            pressed_ = nullptr;
            if (released && released == pressed) released->Click();
        }
    }
}

std::unique_ptr<LaidOutText> UiModule::TakeLaidOutText(size_t glyphs) {
    if (spareLaidOut_.empty()) return std::make_unique<LaidOutText>();
    // The smallest that fits; with none, the largest, which grows the least. A scene loaded
    // again mostly finds one of the very size it asks for.
    const size_t none = spareLaidOut_.size();
    size_t best = none, largest = 0;
    for (size_t i = 0; i < spareRooms_.size() && (best == none || spareRooms_[best] != glyphs); ++i) {
        const size_t room = spareRooms_[i];
        if (room >= glyphs && (best == none || room < spareRooms_[best])) best = i;
        if (room > spareRooms_[largest]) largest = i;
    }
    if (best == none) best = largest;
    std::unique_ptr<LaidOutText> laidOut = std::move(spareLaidOut_[best]);
    spareLaidOut_[best] = std::move(spareLaidOut_.back());
    spareLaidOut_.pop_back();
    spareRooms_[best] = spareRooms_.back();
    spareRooms_.pop_back();
    laidOut->Reset();
    return laidOut;
}

void UiModule::ReturnLaidOutText(std::unique_ptr<LaidOutText> laidOut) {
    if (!laidOut) return;
    spareRooms_.push_back(laidOut->GlyphRoom());
    spareLaidOut_.push_back(std::move(laidOut));
}

std::string UiModule::TakeTextRoom(size_t size) {
    const size_t none = spareTexts_.size();
    size_t best = none;
    for (size_t i = 0; i < spareTexts_.size(); ++i) {
        const size_t room = spareTexts_[i].capacity();
        if (room >= size && (best == none || room < spareTexts_[best].capacity())) best = i;
    }
    if (best == none) return {};
    std::string room = std::move(spareTexts_[best]);
    spareTexts_[best] = std::move(spareTexts_.back());
    spareTexts_.pop_back();
    return room;
}

void UiModule::ReturnTextRoom(std::string& text) {
    // A text in the string's own room has no storage to give.
    if (text.capacity() <= std::string().capacity() || spareTexts_.size() >= kSpareTextsLimit) return;
    text.clear();
    spareTexts_.push_back(std::move(text));
    text.clear();
}

void UiModule::ComponentAttached(Component& component) {
    // A template's labels are never drawn; their copies are attached in turn.
    if (component.gameObject().scene().role() == SceneRole::Templates) return;
    if (Text* label = ComponentCast<Text>(&component)) unprepared_.emplace_back(label);
}

void UiModule::SceneLoaded(Scene& scene) {
    // A label elsewhere (in the scene kept across loads, or one still being built) waits for
    // the load of the scene it joins; a destroyed one is dropped.
    size_t waiting = 0;
    for (const Ref<Text>& held : unprepared_) {
        Text* label = held.Get();
        if (!label) continue;
        if (&label->gameObject().scene() == &scene)
            label->PrepareLayout(*this);
        else
            unprepared_[waiting++] = held;
    }
    unprepared_.resize(waiting);
}

void UiModule::EndFrame() {
    Gui::Clear();
}

void UiModule::BuildUi(UiBatch& batch, Vec2 screenSize) {
    if (engine())
        Canvas::GetActiveCanvases(*engine(), canvases_);
    else
        Canvas::GetActiveCanvases(canvases_);
    for (const Canvas* canvas : canvases_) canvas->Build(batch, screenSize, scratch_);
}

void UiModule::BuildOverlay(UiBatch& batch, Vec2 screenSize) {
    Gui::Draw(batch, screenSize, scratch_);
}

} // namespace rf
