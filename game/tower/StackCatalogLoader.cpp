/*
 * Turns the catalogue's JSON text into plain description structs, checking fields as they are
 * read. LoadFile reads the file under a size cap and hands the text to Parse, which makes a fresh
 * CatalogReader and walks the JSON top down: families, then their themes and stacks, then rings.
 * The path of the current field grows on the way down, so a fault can name its exact place. The
 * first broken rule ends the load with StackCatalogError, so a partly filled catalogue is never
 * returned.
 */
#include "game/tower/StackCatalogLoader.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>

namespace game {
namespace {

using Json = nlohmann::json;

// A character of a kinds text as a message shows it: printable ones quoted, others by value.
std::string Character(char c) {
    // A space counts as unprintable here and shows as byte 0x20, since a quoted blank is easy to
    // miss. Bytes from 0x80 up fail one of the two tests whether char is signed or not.
    if (c > ' ' && c < 0x7F) return std::string("'") + c + "'";
    char code[16];
    // Without the cast a negative char would be sign-extended, and 0xE9 would print as 0xFFFFFFE9.
    std::snprintf(code, sizeof code, "byte 0x%02X", static_cast<unsigned char>(c));
    return code;
}

// Walks the parsed file and turns every broken rule into a message naming the field.
class CatalogReader : public rf::JsonFieldReader {
public:
    // The base class gets the exception type to raise, so faults found by its own helpers also
    // surface as StackCatalogError.
    explicit CatalogReader(std::string_view fileName)
        : JsonFieldReader(fileName, &RaiseAs<StackCatalogError>) {}

    StackCatalogDescription Read(const Json& root) {
        if (!root.is_object()) Fail("", "the catalogue must be a JSON object with a \"families\" list");
        Keys(root, "", {"families"});
        StackCatalogDescription catalogue;
        const Json& families = List(root, "", "families", 1, kMaxFamilies);
        for (size_t f = 0; f < families.size(); ++f)
            catalogue.families.push_back(ReadFamily(families[f], Index("families", f)));
        return catalogue;
    }

private:
    // A family needs at least one theme and one easy stack, while its hard list may be empty. Both
    // stack lists go through ReadStack and so share the same rules and the same set of used names.
    FamilyDescription ReadFamily(const Json& value, const std::string& path) {
        Object(value, path);
        Keys(value, path, {"id", "themes", "easy", "hard"});
        FamilyDescription family;
        family.id = Integer(value, path, "id");
        const Json& themes = List(value, path, "themes", 1, kMaxThemes);
        for (size_t t = 0; t < themes.size(); ++t)
            family.themes.push_back(ReadTheme(themes[t], Index(Join(path, "themes"), t)));
        const Json& easy = List(value, path, "easy", 1, kMaxTemplates);
        for (size_t s = 0; s < easy.size(); ++s)
            family.easy.push_back(ReadStack(easy[s], Index(Join(path, "easy"), s)));
        const Json& hard = List(value, path, "hard", 0, kMaxTemplates);
        for (size_t s = 0; s < hard.size(); ++s)
            family.hard.push_back(ReadStack(hard[s], Index(Join(path, "hard"), s)));
        return family;
    }

    ThemeDescription ReadTheme(const Json& value, const std::string& path) const {
        Object(value, path);
        Keys(value, path, {"name", "part", "background"});
        ThemeDescription theme;
        theme.name = Text(value, path, "name", kMaxNameBytes);
        theme.partColor = Colour(value, path, "part", true);
        const std::string backgroundPath = Join(path, "background");
        const Json& background = Field(value, path, "background");
        Object(background, backgroundPath);
        Keys(background, backgroundPath, {"top", "bottom"});
        theme.backgroundTop = Colour(background, backgroundPath, "top", true);
        theme.backgroundBottom = Colour(background, backgroundPath, "bottom", true);
        return theme;
    }

    // Not const, unlike the theme and ring readers, because it records names in names_. That map
    // lasts for the whole walk, so a name clashes across families and across easy and hard lists.
    // A failed emplace keeps the earlier entry, which gives the message the place of first use.
    StackDescription ReadStack(const Json& value, const std::string& path) {
        Object(value, path);
        Keys(value, path, {"name", "sideNumber", "rings"});
        StackDescription stack;
        stack.name = Text(value, path, "name", kMaxNameBytes);
        // Template names name the template objects, so two stacks may not share one.
        if (const auto [used, fresh] = names_.emplace(stack.name, path); !fresh)
            Fail(Join(path, "name"), rf::QuoteShort(stack.name) + " is already used by " + used->second);
        stack.sideNumber = Integer(value, path, "sideNumber");
        // Checked before the rings are read, because each ring's length is compared with this
        // number.
        if (stack.sideNumber != 8 && stack.sideNumber != 10 && stack.sideNumber != 12)
            Fail(Join(path, "sideNumber"), "must be 8, 10 or 12, found " + std::to_string(stack.sideNumber));
        const Json& rings = List(value, path, "rings", kMinStackRings, kMaxStackRings);
        for (size_t r = 0; r < rings.size(); ++r)
            stack.rings.push_back(ReadRing(rings[r], Index(Join(path, "rings"), r), stack.sideNumber));
        return stack;
    }

    std::vector<uint8_t> ReadRing(const Json& value, const std::string& path, int sideNumber) const {
        Object(value, path);
        Keys(value, path, {"kinds"});
        const std::string kinds = Text(value, path, "kinds", kMaxNameBytes);
        const std::string where = Join(path, "kinds");
        // The size is in bytes, so a multi-byte character counts as several sectors. Once this
        // passes, the text is known not to be empty, which the whole-ring checks below rely on.
        if (kinds.size() != size_t(sideNumber))
            Fail(where, rf::QuoteShort(kinds) + " has " + std::to_string(kinds.size()) +
                            " sectors, sideNumber is " + std::to_string(sideNumber));
        std::vector<uint8_t> codes;
        codes.reserve(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            switch (kinds[i]) {
            case 'G':
                codes.push_back(KindCode(PartKind::Good));
                break;
            case 'B':
                codes.push_back(KindCode(PartKind::Bad));
                break;
            case '.':
                codes.push_back(KindCode(PartKind::Gap));
                break;
            // Letters are case-sensitive and sectors count from 0: "GGgG.GBG" is reported at
            // sector 2.
            default:
                Fail(where, "sector " + std::to_string(i) + " is " + Character(kinds[i]) +
                                "; use G (good), B (bad) or . (gap)");
            }
        }
        // No character other than a gap means nothing to build. This and the next check look at
        // the ring as a whole: "BBBBBBBB" is refused, while "BBB.BBBB" passes thanks to its gap.
        if (kinds.find_first_not_of('.') == std::string::npos)
            Fail(where, rf::QuoteShort(kinds) + " has no part at all; a ring needs at least one");
        if (kinds.find_first_not_of('B') == std::string::npos)
            Fail(where,
                 rf::QuoteShort(kinds) + " is bad all round; a ring needs a good part or a gap to get past");
        return codes;
    }

    std::map<std::string, std::string> names_; // template name -> where it was first used
};

} // namespace

// A new reader for each call starts with no used names, so parsing the same text twice raises no
// duplicates.
StackCatalogDescription StackCatalogLoader::Parse(std::string_view text, std::string_view fileName) {
    CatalogReader reader(fileName);
    return reader.Read(reader.Parse(text));
}

StackCatalogDescription StackCatalogLoader::LoadFile(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    std::string reason;
    const std::optional<std::string> text = rf::ReadWholeFile(file, &reason, kMaxFileBytes);
    // Only this message adds the full path, as a failed read is often a matter of where the file
    // was looked for.
    if (!text) throw StackCatalogError(fileName + ": " + reason + " (" + file.string() + ")");
    return Parse(*text, fileName);
}

} // namespace game
