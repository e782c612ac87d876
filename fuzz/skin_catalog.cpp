// The skin catalogue (content/data/skins.json) from any bytes: skins within the bounds, or a
// SkinCatalogError naming the field in one short line; nothing else.
#include "FuzzChecks.hpp"
#include "game/skins/SkinCatalogLoader.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<game::SkinDescription> skins = game::SkinCatalogLoader::Parse(text);
        fuzz::Require(!skins.empty() && skins.size() <= game::kMaxSkins, "skins");
        for (size_t i = 0; i < skins.size(); ++i) {
            fuzz::Require(skins[i].id == int(i), "ids in list order");
            fuzz::Require(!skins[i].name.empty() && skins[i].name.size() <= game::kMaxSkinNameBytes, "names");
        }
        fuzz::Require(!skins[0].locked, "skin 0 unlocked");
    } catch (const game::SkinCatalogError& error) {
        fuzz::RequireShortMessage(error.what());
    }
    return 0;
}
