// The stack catalogue file: the shipped catalogue, and every fault named by file and field.
#include "game/tower/StackCatalogLoader.hpp"
#include "support/TempDir.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using game::StackCatalogError;
using game::StackCatalogLoader;
using Json = nlohmann::json;

// Runs the catalogue loader over three kinds of input: the content directory's own file, JSON
// built in memory, and files in a temporary directory. The in-memory tests start from one minimal
// valid catalogue, change it, turn it into text and hand that to Parse, so the loader sees text
// just as it would from disk. Fault tests compare the exception's message with the expected
// wording, which makes that wording part of what is tested. The tests share no mutable state and
// can run in any order.
const std::filesystem::path kShipped = std::filesystem::path(RINGFALL_CONTENT_DIR) / "data" / "stacks.json";

// Gaps count as sectors too, so a ring "GB.GGGGG" gives 1/8, not 1/7. The stack must have at least
// one sector, or the result is 0/0.
double BadShare(const game::StackDescription& stack) {
    int bad = 0, sectors = 0;
    for (const auto& ring : stack.rings)
        for (uint8_t kind : ring) {
            bad += kind == game::KindCode(game::PartKind::Bad);
            ++sectors;
        }
    return double(bad) / double(sectors);
}

TEST(StackCatalogue, TheShippedCatalogueLoadsWithEnoughOfEverything) {
    const game::StackCatalogDescription catalogue = StackCatalogLoader::LoadFile(kShipped);
    // Stops the test here if it fails; with no families the loop below would pass without checking
    // anything.
    ASSERT_GE(catalogue.families.size(), 3u);
    for (const game::FamilyDescription& family : catalogue.families) {
        SCOPED_TRACE("family " + std::to_string(family.id));
        EXPECT_GE(family.themes.size(), 3u);
        EXPECT_GE(family.easy.size(), 5u);
        EXPECT_GE(family.hard.size(), 3u);
        // The hard set is harder: more of its parts are bad.
        double easyBad = 0, hardBad = 0;
        // Dividing each share by the number of stacks makes the sum a mean, so sets of different
        // sizes compare fairly.
        for (const auto& stack : family.easy) easyBad += BadShare(stack) / double(family.easy.size());
        for (const auto& stack : family.hard) hardBad += BadShare(stack) / double(family.hard.size());
        // With an easy mean of 0.2, the hard mean must be above 0.3.
        EXPECT_GT(hardBad, easyBad * 1.5);
    }
}

// One family, one theme and one easy stack of ten rings: the smallest catalogue that loads.
Json ValidCatalogue() {
    // A braced list of pairs that each start with a string becomes a JSON object, while
    // Json::array() gives an empty list to append to.
    Json stack = {{"name", "Easy"}, {"sideNumber", 8}, {"rings", Json::array()}};
    // The double braces matter: they append an object with one field, where a single pair would
    // append a list of two strings. Six good and two bad sectors match sideNumber 8.
    for (int r = 0; r < 10; ++r) stack["rings"].push_back({{"kinds", "GGGGGGBB"}});
    // One colour has eight digits and the rest six, so both accepted forms are read.
    Json theme = {{"name", "Ember"},
                  {"part", "#FF8000"},
                  {"background", {{"top", "#FFFFFF"}, {"bottom", "#00000080"}}}};
    // Single braces round theme and stack make one-entry lists. An empty hard list is accepted,
    // unlike an empty easy one.
    Json family = {{"id", 0}, {"themes", {theme}}, {"easy", {stack}}, {"hard", Json::array()}};
    return {{"families", {family}}};
}

TEST(StackCatalogue, KindsAndColoursAreReadAsTheRingsAndThemesUseThem) {
    Json json = ValidCatalogue();
    // Three different kinds in the first three places show that order is kept: G becomes 1, B
    // becomes 0 and the dot becomes the gap code.
    json["families"][0]["easy"][0]["rings"][3]["kinds"] = "GB.GGGGG";
    const game::StackCatalogDescription catalogue = StackCatalogLoader::Parse(json.dump());
    const game::StackDescription& stack = catalogue.families[0].easy[0];
    EXPECT_EQ(stack.name, "Easy");
    EXPECT_EQ(stack.sideNumber, 8);
    ASSERT_EQ(stack.rings.size(), 10u);
    EXPECT_EQ(stack.rings[3],
              (std::vector<uint8_t>{1, 0, game::KindCode(game::PartKind::Gap), 1, 1, 1, 1, 1}));
    const game::ThemeDescription& theme = catalogue.families[0].themes[0];
    EXPECT_FLOAT_EQ(theme.partColor.r, 1.0f);
    // Hex 80 is 128, so the channel is 128/255, slightly over a half.
    EXPECT_FLOAT_EQ(theme.partColor.g, 128.0f / 255.0f);
    // Six digits carry no alpha, which then reads as fully opaque.
    EXPECT_FLOAT_EQ(theme.partColor.a, 1.0f);
    EXPECT_FLOAT_EQ(theme.backgroundBottom.a, 128.0f / 255.0f);
}

// One row of the fault table: a label for failure output, an edit applied in place to a valid
// catalogue, and the full message expected.
struct BrokenCatalogue {
    const char* what;
    std::function<void(Json&)> breakIt;
    std::string message;
};

// Returns a reference into the document, so edits through it change the catalogue under test. It
// relies on the first family and its first easy stack still being there.
Json& Stack(Json& json) {
    return json["families"][0]["easy"][0];
}
Json& Rings(Json& json) {
    return Stack(json)["rings"];
}

// Each row makes its own edit to a fresh valid catalogue. The misspelt-field rows add the wrong
// name beside the right one, so the unknown field is reported rather than a missing one.
TEST(StackCatalogue, EveryFaultNamesTheFileAndTheField) {
    const std::string tenRings = "families[0].easy[0].rings";
    const BrokenCatalogue cases[] = {
        {"not an object", [](Json& j) { j = Json::array(); },
         "stacks.json: the catalogue must be a JSON object with a \"families\" list"},
        {"no families", [](Json& j) { j["families"] = Json::array(); },
         "stacks.json: families: needs at least 1 entry, found 0"},
        {"families misspelt", [](Json& j) { j["Families"] = j["families"]; },
         "stacks.json: Families: unknown field (expected families)"},
        {"family id not whole", [](Json& j) { j["families"][0]["id"] = "one"; },
         "stacks.json: families[0].id: must be a whole number, found \"one\""},
        {"no themes", [](Json& j) { j["families"][0].erase("themes"); },
         "stacks.json: families[0].themes: missing"},
        {"short colour", [](Json& j) { j["families"][0]["themes"][0]["part"] = "#FF80"; },
         "stacks.json: families[0].themes[0].part: must be a colour \"#RRGGBB\" or \"#RRGGBBAA\", found "
         "\"#FF80\""},
        {"colour not hex", [](Json& j) { j["families"][0]["themes"][0]["background"]["top"] = "#GG0000"; },
         "stacks.json: families[0].themes[0].background.top: must be a colour \"#RRGGBB\" or \"#RRGGBBAA\", "
         "found \"#GG0000\""},
        {"no background bottom", [](Json& j) { j["families"][0]["themes"][0]["background"].erase("bottom"); },
         "stacks.json: families[0].themes[0].background.bottom: missing"},
        {"no easy stack", [](Json& j) { j["families"][0]["easy"] = Json::array(); },
         "stacks.json: families[0].easy: needs at least 1 entry, found 0"},
        {"hard not a list", [](Json& j) { j["families"][0]["hard"] = 3; },
         "stacks.json: families[0].hard: must be a list, found number"},
        {"empty name", [](Json& j) { Stack(j)["name"] = ""; },
         "stacks.json: families[0].easy[0].name: must not be empty"},
        {"name used twice", [](Json& j) { j["families"][0]["hard"].push_back(Stack(j)); },
         "stacks.json: families[0].hard[0].name: \"Easy\" is already used by families[0].easy[0]"},
        {"sideNumber 9", [](Json& j) { Stack(j)["sideNumber"] = 9; },
         "stacks.json: families[0].easy[0].sideNumber: must be 8, 10 or 12, found 9"},
        {"sideNumber 8.5", [](Json& j) { Stack(j)["sideNumber"] = 8.5; },
         "stacks.json: families[0].easy[0].sideNumber: must be a whole number, found 8.5"},
        {"sideNumber misspelt", [](Json& j) { Stack(j)["sidenumber"] = 8; },
         "stacks.json: families[0].easy[0].sidenumber: unknown field (expected name, sideNumber, rings)"},
        {"nine rings", [](Json& j) { Rings(j).erase(0); },
         "stacks.json: " + tenRings + ": needs at least 10 entries, found 9"},
        {"sixteen rings",
         [](Json& j) {
             // Ten rings plus six copies make sixteen, one over the limit.
             for (int i = 0; i < 6; ++i) Rings(j).push_back(Rings(j)[0]);
         },
         "stacks.json: " + tenRings + ": holds at most 15 entries, found 16"},
        {"ring not an object", [](Json& j) { Rings(j)[4] = "GGGGGGBB"; },
         "stacks.json: " + tenRings + "[4]: must be an object, found string"},
        {"kinds too short", [](Json& j) { Rings(j)[2]["kinds"] = "GGGGGGB"; },
         "stacks.json: " + tenRings + "[2].kinds: \"GGGGGGB\" has 7 sectors, sideNumber is 8"},
        {"unknown kind", [](Json& j) { Rings(j)[2]["kinds"] = "GGGxGGBB"; },
         "stacks.json: " + tenRings + "[2].kinds: sector 3 is 'x'; use G (good), B (bad) or . (gap)"},
        {"no part at all", [](Json& j) { Rings(j)[9]["kinds"] = "........"; },
         "stacks.json: " + tenRings +
             "[9].kinds: \"........\" has no part at all; a ring needs at least one"},
        {"bad all round", [](Json& j) { Rings(j)[0]["kinds"] = "BBBBBBBB"; },
         "stacks.json: " + tenRings +
             "[0].kinds: \"BBBBBBBB\" is bad all round; a ring needs a good part or a gap to get past"},
        {"fault in a later family",
         [](Json& j) {
             // A full copy, so the edits below leave the first family valid and the reported index
             // must be 1.
             Json second = j["families"][0];
             // Renamed so that a repeated name cannot be the fault reported.
             second["easy"][0]["name"] = "Other";
             second["easy"][0]["rings"][2]["kinds"] = "GGGG";
             j["families"].push_back(second);
         },
         "stacks.json: families[1].easy[0].rings[2].kinds: \"GGGG\" has 4 sectors, sideNumber is 8"},
    };
    for (const BrokenCatalogue& broken : cases) {
        // Rebuilt for each row, so one row's damage never reaches the next.
        Json json = ValidCatalogue();
        broken.breakIt(json);
        try {
            StackCatalogLoader::Parse(json.dump());
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << broken.what << ": loaded";
        } catch (const StackCatalogError& error) {
            EXPECT_EQ(error.what(), broken.message) << broken.what;
        }
    }
}

TEST(StackCatalogue, AFileThatIsMissingOrNotJsonIsNamed) {
    rf::test::TempDir dir;
    try {
        // Nothing has been written to the directory yet, so opening fails.
        StackCatalogLoader::LoadFile(dir / "stacks.json");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const StackCatalogError& error) {
        EXPECT_EQ(error.what(), "stacks.json: could not open it: No such file or directory (" +
                                    (dir / "stacks.json").string() + ")");
    }
    // The closing brace is the 17th character, where a list entry or a closing bracket was due;
    // hence column 17 below.
    rf::test::WriteFile(dir / "mine.json", "{ \"families\": [ }");
    try {
        StackCatalogLoader::LoadFile(dir / "mine.json");
        ADD_FAILURE() << "broken JSON loaded";
    } catch (const StackCatalogError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the JSON parser's own wording after it is left open.
        EXPECT_EQ(message.rfind("mine.json: not valid JSON at line 1, column 17: ", 0), 0u) << message;
        EXPECT_NE(message.find("line 1"), std::string::npos) << message;
    }
}

} // namespace
