#pragma once
// One item of a settings menu: finds its picture, layout rectangle and button on its own
// object and the menu on its parent, and tells the menu when it is pressed.
#include "platform/core/Core.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"

namespace game {

class SettingsMenu;

class SettingsMenuItem : public rf::Behaviour<SettingsMenuItem> {
public:
    void Awake() override;
    void OnDestroy() override;
    void VisitRefs(rf::RefVisitor& visit) override {
        visit(img);
        visit(rectTrans);
        visit(settingsMenu);
        visit(button);
    }

    rf::Image* image() const { return img.Get(); }
    rf::RectTransform* rect() const { return rectTrans.Get(); }
    int Index() const { return index; }

private:
    rf::Ref<rf::Image> img;
    rf::Ref<rf::RectTransform> rectTrans;
    rf::Ref<SettingsMenu> settingsMenu;
    rf::Ref<rf::Button> button;
    int index = 0; // place among the items, from 0
    rf::ClickEvent::Token pressToken_ = 0;
    bool pressBound_ = false;
};

} // namespace game
