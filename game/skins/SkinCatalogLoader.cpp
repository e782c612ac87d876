/*
 * Turns the catalogue's JSON text into skin descriptions, stopping at the first broken rule.
 * LoadFile reads the text within the size limit and passes it to Parse, which uses one SkinReader
 * both to parse the JSON and to walk it, so syntax faults and rule faults carry the same file
 * label. The walk checks each record as it reads it, and a list is returned only when every record
 * has passed.
 */
#include "game/skins/SkinCatalogLoader.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>

namespace game {
namespace {

using Json = nlohmann::json;

// The lists below are namespace-scope objects, so the arrays behind them live as long as the lists
// do. A Names returned from a function would point at an array already gone.
template <class E>
using Names = std::initializer_list<std::pair<std::string_view, E>>;

const Names<UnlockType> kUnlockTypes{
    {"Score", UnlockType::Score}, {"Ads", UnlockType::Ads}, {"Level", UnlockType::Level}};
const Names<SkinShape> kShapes{{"sphere", SkinShape::Sphere},           {"faceted", SkinShape::Faceted},
                               {"roundedCube", SkinShape::RoundedCube}, {"bumpy", SkinShape::Bumpy},
                               {"pumpkin", SkinShape::Pumpkin},         {"egg", SkinShape::Egg}};
const Names<SkinPattern> kPatterns{{"plain", SkinPattern::Plain},
                                   {"stripes", SkinPattern::Stripes},
                                   {"band", SkinPattern::Band},
                                   {"spots", SkinPattern::Spots}};

// Walks the parsed file and turns every broken rule into a message naming the field.
class SkinReader : public rf::JsonFieldReader {
public:
    // RaiseAs makes the base reader's failures arrive as SkinCatalogError, the one type callers
    // have to catch.
    explicit SkinReader(std::string_view fileName) : JsonFieldReader(fileName, &RaiseAs<SkinCatalogError>) {}

    std::vector<SkinDescription> Read(const Json& root) const {
        if (!root.is_object()) Fail("", "the catalogue must be a JSON object with a \"skins\" list");
        Keys(root, "", {"skins"});
        // The bounds 1 and kMaxSkins are checked before any record is read; a catalogue without
        // skins is a fault, as skin 0 must exist.
        const Json& list = List(root, "", "skins", 1, kMaxSkins);
        std::vector<SkinDescription> skins;
        for (size_t i = 0; i < list.size(); ++i) skins.push_back(ReadSkin(list[i], i));
        return skins;
    }

private:
    SkinDescription ReadSkin(const Json& value, size_t index) const {
        const std::string path = "skins[" + std::to_string(index) + "]";
        if (!value.is_object()) Fail(path, "must be an object, found " + std::string(value.type_name()));
        Keys(value, path,
             {"id", "name", "unlockType", "unlockCondition", "locked", "shape", "colour", "pattern", "accent",
              "limbs"});
        SkinDescription skin;
        skin.id = Integer(value, path, "id");
        // BallView::WornIndex relies on this rule when it uses a stored id as a list position. A
        // second record with id 2 fails with "must be 1", which also rules out duplicates and
        // gaps.
        if (skin.id != int(index))
            Fail(Join(path, "id"), "must be " + std::to_string(index) +
                                       " (ids count 0, 1, 2, ... in list order), found " +
                                       std::to_string(skin.id));
        skin.name = Text(value, path, "name", kMaxSkinNameBytes);
        skin.unlockType = OneOf(value, path, "unlockType", kUnlockTypes);
        skin.unlockCondition = Integer(value, path, "unlockCondition");
        // An advert skin unlocks by counting adverts, so its threshold starts at 1. A score or
        // level threshold of 0 is allowed and is already met by a stored value of 0.
        const int least = skin.unlockType == UnlockType::Ads ? 1 : 0;
        if (skin.unlockCondition < least)
            Fail(Join(path, "unlockCondition"), "must be at least " + std::to_string(least) + ", found " +
                                                    std::to_string(skin.unlockCondition));
        skin.locked = Flag(value, path, "locked");
        // Skin 0 is also what WornIndex falls back to when a stored choice has no record.
        if (index == 0 && skin.locked)
            Fail(Join(path, "locked"), "must be false: skin 0 is worn on a fresh install");
        skin.shape = OneOf(value, path, "shape", kShapes);
        skin.colour = Colour(value, path, "colour", false);
        skin.pattern = OneOf(value, path, "pattern", kPatterns);
        skin.accent = Colour(value, path, "accent", false);
        // An absent field leaves limbs empty, and LevelSpawner::Wear then hides the limbs. A field
        // that is present but null still goes to Colour and does not count as absent.
        if (value.contains("limbs")) skin.limbs = Colour(value, path, "limbs", false);
        return skin;
    }
};

} // namespace

std::vector<SkinDescription> SkinCatalogLoader::Parse(std::string_view text, std::string_view fileName) {
    SkinReader reader(fileName);
    return reader.Read(reader.Parse(text));
}

std::vector<SkinDescription> SkinCatalogLoader::LoadFile(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    std::string reason;
    // On failure the result is empty and reason holds the cause; the message adds the full path,
    // which the other faults leave out.
    const std::optional<std::string> text = rf::ReadWholeFile(file, &reason, kMaxSkinFileBytes);
    if (!text) throw SkinCatalogError(fileName + ": " + reason + " (" + file.string() + ")");
    return Parse(*text, fileName);
}

} // namespace game
