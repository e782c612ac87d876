#pragma once
// Reads and checks the stack catalogue file (content/data/stacks.json). The catalogue is
// loaded once at start-up; any fault stops the game with a message that names the file and
// the field, e.g. "stacks.json: families[1].easy[3].rings[2].kinds: ...".
//
// Shape of the file:
//   { "families": [ {
//       "id": 0,
//       "themes": [ { "name": "Ember", "part": "#F28C33",
//                     "background": { "top": "#FCE3C0", "bottom": "#5A2A1A" } } ],
//       "easy": [ { "name": "Ember8_Easy1", "sideNumber": 8,
//                   "rings": [ { "kinds": "GGGGGGBB" }, { "kinds": "GGG.GGBG" } ] } ],
//       "hard": [ ... same as easy ... ] } ] }
// One character per sector of a ring, in sector order: G good part, B bad part,
// . gap (no part). The first ring sits at the template's root with no turn of its own; the
// rings below it are laid out by the stack itself.
//
// Every template is built when the game scene first loads, so the file's sizes are bounded:
// at most kMaxFamilies families, each with at most kMaxThemes themes and kMaxTemplates easy and
// kMaxTemplates hard templates; names of at most kMaxNameBytes bytes; files of at most
// kMaxFileBytes.
#include "game/tower/PartKind.hpp"
#include "platform/core/Math.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

inline constexpr int kMinStackRings = 10;
inline constexpr int kMaxStackRings = 15;
inline constexpr size_t kMaxFamilies = 8;
inline constexpr size_t kMaxThemes = 8;
inline constexpr size_t kMaxTemplates = 16;
inline constexpr size_t kMaxNameBytes = 48;
inline constexpr size_t kMaxFileBytes = 1 << 20;

struct ThemeDescription {
    std::string name;
    rf::Color partColor;
    rf::Color backgroundTop, backgroundBottom; // a vertical gradient drawn at start-up
};

struct StackDescription {
    std::string name;
    int sideNumber = 8;
    std::vector<std::vector<uint8_t>> rings; // top to bottom, one PartKind code per sector
};

struct FamilyDescription {
    int id = 0;
    std::vector<ThemeDescription> themes;
    std::vector<StackDescription> easy, hard;
};

struct StackCatalogDescription {
    std::vector<FamilyDescription> families;
};

// A catalogue fault; what() is the whole message, file and field included.
class StackCatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StackCatalogLoader {
public:
    // Throws StackCatalogError when the file is missing, is not JSON or breaks a rule.
    static StackCatalogDescription LoadFile(const std::filesystem::path& file);
    // fileName only labels the messages.
    static StackCatalogDescription Parse(std::string_view text, std::string_view fileName = "stacks.json");
};

} // namespace game
