#include "content/WarmUp.hpp"

#include "content/IconArt.hpp"
#include "content/ShopBuilder.hpp"
#include "content/Sounds.hpp"

namespace content {

WarmUp::WarmUp() {
    // The sounds first: the music starts with the game scene.
    steps_.push_back({"sounds", [] { Sounds(); }});
    for (const rf::Sprite* picture : ScreenArt().All())
        steps_.push_back({"screen picture", [texture = picture->texture] { texture->Paint(); }});
    for (const game::Ball& skin : SkinCatalogue()->listData)
        if (skin.icon) steps_.push_back({"shop icon", [texture = skin.icon->texture] { texture->Paint(); }});
}

bool WarmUp::Step() {
    if (done()) return false;
    steps_[next_++].run();
    return true;
}

const std::string& WarmUp::nextName() const {
    static const std::string kNone;
    return done() ? kNone : steps_[next_].name;
}

} // namespace content
