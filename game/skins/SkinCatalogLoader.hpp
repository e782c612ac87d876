#pragma once
// Reads and checks the skin catalogue file (content/data/skins.json). The catalogue is loaded
// once at start-up; any fault stops the game with a message that names the file and the
// field, e.g. "skins.json: skins[4].unlockType: ...".
//
// Shape of the file:
//   { "skins": [ {
//       "id": 0, "name": "Cherry",
//       "unlockType": "Score", "unlockCondition": 0, "locked": false,
//       "shape": "sphere", "colour": "#E63946", "pattern": "band", "accent": "#FFD6D9",
//       "limbs": "#702030" } ] }
// Ids count 0, 1, 2, ... in list order (the stored choice is used both as an id and as a list
// position). Skin 0 is worn on a fresh install, so it must be unlocked. The pattern is painted
// over the main colour in the accent colour. "limbs", optional, is the colour of the spines the
// ball wears in this skin; a skin without it wears none.
//
// Each skin's ball and shop picture are made at start-up, so the file's sizes are bounded: at
// most kMaxSkins skins, names of at most kMaxSkinNameBytes bytes, files of at most
// kMaxSkinFileBytes.
#include "game/skins/UnlockType.hpp"
#include "platform/core/Math.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr size_t kMaxSkins = 48;
inline constexpr size_t kMaxSkinNameBytes = 32;
inline constexpr size_t kMaxSkinFileBytes = 1 << 20;

enum class SkinShape { Sphere, Faceted, RoundedCube, Bumpy, Pumpkin, Egg };
enum class SkinPattern { Plain, Stripes, Band, Spots };

struct SkinDescription {
    int id = 0;
    std::string name;
    UnlockType unlockType = UnlockType::Score;
    int unlockCondition = 0;
    bool locked = true;
    SkinShape shape = SkinShape::Sphere;
    rf::Color colour;
    SkinPattern pattern = SkinPattern::Plain;
    rf::Color accent;
    std::optional<rf::Color> limbs;
};

// A catalogue fault; what() is the whole message, file and field included.
class SkinCatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SkinCatalogLoader {
public:
    // Throws SkinCatalogError when the file is missing, is not JSON or breaks a rule.
    static std::vector<SkinDescription> LoadFile(const std::filesystem::path& file);
    // fileName only labels the messages.
    static std::vector<SkinDescription> Parse(std::string_view text,
                                              std::string_view fileName = "skins.json");
};

} // namespace game
