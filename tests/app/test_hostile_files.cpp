// Broken and hostile files, run through the real program: bad content stops it with exit code 1,
// a bad recording with 2, a bad settings override or preference store is reported and the game
// plays on. Every error line names the file and the field, is one short line, and quotes no more
// than a prefix of what it found.
#include "support/ChildProcess.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both paths are fixed when the tests are built: the program under test and the content folder in
// the source tree. The shipped files are only copied from there, so no case changes them.
const fs::path kProgram = RINGFALL_BINARY;
const fs::path kShippedData = fs::path(RINGFALL_SOURCE_CONTENT) / "data";

// A copy of the shipped content and an empty data folder, in one temporary folder.
struct Install {
    // `dir` has to be declared first, because `content` and `data` are built from it and members
    // are initialised in the order they are declared.
    rf::test::TempDir dir;
    fs::path content = dir / "content";
    fs::path data = dir / "data";
    Install() {
        fs::create_directories(content / "data");
        fs::create_directories(data);
        for (const char* name : {"stacks.json", "skins.json", "settings.json"})
            fs::copy_file(kShippedData / name, content / "data" / name);
    }
    std::string Read(const fs::path& file) const { return rf::test::ReadFile(file); }
    // Replaces the first `from` in a shipped file's text.
    void Edit(const char* name, const std::string& from, const std::string& to) const {
        std::string text = Read(content / "data" / name);
        const size_t at = text.find(from);
        // A missing text means the shipped file has changed and the case no longer tests what it
        // says. ASSERT leaves only Edit, so the case still runs, but the test is already marked as
        // failed.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        rf::test::WriteFile(content / "data" / name, text);
    }
    // Puts a folder where the program expects a file, whether or not a file was there. The inner
    // folder keeps it from being empty, so a plain remove cannot clear it out of the way.
    void MakeFolder(const fs::path& file) const {
        fs::remove(file);
        fs::create_directories(file / "inside");
    }
    // "{dir}" in an argument stands for the temporary folder.
    rf::test::ChildResult Run(std::vector<std::string> args) const {
        // `args` is a copy, so the shared lists such as kPlay keep their "{dir}" for the next
        // case. The 5 is the length of "{dir}", and only the first one in each argument is
        // replaced.
        for (std::string& arg : args)
            if (const size_t at = arg.find("{dir}"); at != std::string::npos)
                arg.replace(at, 5, dir.Path().string());
        args.insert(args.end(), {"--data-dir", data.string()});
        // The environment variable points the child at this case's own content, so the edits made
        // by setUp are what it loads.
        return rf::test::RunChild(kProgram, args, dir.Path(), {{"RINGFALL_CONTENT_DIR", content.string()}});
    }
};

// The error lines of a run: those the program and the log print on standard error.
std::vector<std::string> ErrorLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < err.size()) {
        // The last line may lack a newline. find then gives npos, which min turns into the end of
        // the text, and the next start lies past it and ends the loop.
        const size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        // rfind with position 0 can match only at the start of the line, so a prefix in the middle
        // of a line does not count. Warnings are included because a bad file that the game
        // survives may be reported as one.
        if (line.rfind("ringfall: error: ", 0) == 0 || line.rfind("[error]", 0) == 0 ||
            line.rfind("[warning]", 0) == 0 || line.rfind("ringfall: ", 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// One broken file and what the program must do with it. setUp takes a const Install because it
// changes files on disk, not the object.
struct Case {
    const char* what;
    std::function<void(const Install&)> setUp;
    std::vector<std::string> args;
    int exitCode;
    std::string expected; // in one error line, which names the file and the field
};

// Each case gets a new Install, is broken by setUp and then run as a child process, so a crash or
// a hang there is reported as a failure and does not take the test program down.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Install install;
        c.setUp(install);
        const rf::test::ChildResult result = install.Run(c.args);
        // A run that hangs ends the whole list, so that the cases after it do not each wait for
        // the time limit too.
        ASSERT_FALSE(result.timedOut);
        // A signal of 0 means the program ended by itself; a stack overflow on deep nesting would
        // show up here. Failure texts are cut to 2000 characters because the error output could
        // hold a megabyte of input.
        EXPECT_EQ(result.signal, 0) << result.err.substr(0, 2000);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.substr(0, 2000);
        const std::vector<std::string> lines = ErrorLines(result.err);
        const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.expected) != std::string::npos;
        });
        EXPECT_NE(named, lines.end()) << result.err.substr(0, 2000);
        // The limit applies to all the error lines, not just the expected one, so a second message
        // cannot repeat the input in full either.
        for (const std::string& line : lines) EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
        // A NUL found in a file has to be reported in words, as in "byte 0x00", and never copied
        // raw into the output.
        EXPECT_EQ(result.err.find('\0'), std::string::npos);
    }
}

const std::vector<std::string> kPlay = {"--headless", "--frames", "5"};
// The brackets balance, so the text is well-formed JSON and its depth is the only thing to object
// to.
const std::string kDeep = std::string(100'000, '[') + std::string(100'000, ']');
// G is a valid sector letter, so when this is put into `kinds` only its length can be refused, not
// its characters.
const std::string kHuge(1'000'000, 'G');

TEST(HostileFiles, BadContentStopsTheGameNamingTheFileAndTheField) {
    RunCases({
        {"a catalogue field nested 100,000 deep",
         [](const Install& i) { i.Edit("stacks.json", "\"id\": 0", "\"id\": " + kDeep); }, kPlay, 1,
         "ringfall: error: stacks.json: families[0].id[0]"},
        {"a number beyond a double",
         [](const Install& i) { i.Edit("stacks.json", "\"id\": 0", "\"id\": 1e400"); }, kPlay, 1,
         "ringfall: error: stacks.json: families[0].id: not valid JSON: a number beyond the range"},
        {"a side count that wraps round",
         [](const Install& i) {
             // This is 2^64 - 8. Cut down to 32 bits it would become -8, which lies inside the
             // accepted range, so the check has to see the full number before it is narrowed.
             i.Edit("stacks.json", "\"sideNumber\": 8", "\"sideNumber\": 18446744073709551608");
         },
         kPlay, 1, "sideNumber: must be from -2147483648 to 2147483647, found 18446744073709551608"},
        {"a family id of 2^64 - 1",
         [](const Install& i) { i.Edit("stacks.json", "\"id\": 0", "\"id\": 18446744073709551615"); }, kPlay,
         1, "stacks.json: families[0].id: must be from"},
        {"a million sectors",
         [](const Install& i) { i.Edit("stacks.json", "\"kinds\": \"", "\"kinds\": \"" + kHuge); }, kPlay, 1,
         "stacks.json: families[0].easy[0].rings[0].kinds: holds at most 48 bytes"},
        {"a NUL among the sectors",
         [](const Install& i) { i.Edit("stacks.json", "\"kinds\": \"G", "\"kinds\": \"\\u0000"); }, kPlay, 1,
         "kinds: sector 0 is byte 0x00; use G (good), B (bad) or . (gap)"},
        {"the stack catalogue is a folder",
         [](const Install& i) { i.MakeFolder(i.content / "data" / "stacks.json"); }, kPlay, 1,
         "ringfall: error: stacks.json: could not read it: Is a directory"},
        {"a skin number beyond a double",
         [](const Install& i) {
             i.Edit("skins.json", "\"unlockCondition\": 0", "\"unlockCondition\": -1e400");
         },
         kPlay, 1, "ringfall: error: skins.json: skins[0].unlockCondition: not valid JSON"},
        {"too many skins",
         [](const Install& i) {
             // Ids 0 to 48 make 49 skins, one more than the limit of 48. Each entry is complete,
             // which leaves the count as the reason for refusal.
             std::string skins = "{\"skins\": [";
             for (int id = 0; id < 49; ++id)
                 skins +=
                     std::string(id ? "," : "") + "{\"id\": " + std::to_string(id) +
                     ", \"name\": \"S\", \"unlockType\": \"Score\", \"unlockCondition\": 0, \"locked\": "
                     "false, "
                     "\"shape\": \"sphere\", \"colour\": \"#E63946\", \"pattern\": \"plain\", \"accent\": "
                     "\"#FFFFFF\"}";
             rf::test::WriteFile(i.content / "data" / "skins.json", skins + "]}");
         },
         kPlay, 1, "ringfall: error: skins.json: skins: holds at most 48 entries, found 49"},
        {"the skin catalogue is a folder",
         [](const Install& i) { i.MakeFolder(i.content / "data" / "skins.json"); }, kPlay, 1,
         "ringfall: error: skins.json: could not read it: Is a directory"},
    });
}

// Files in the data folder are optional, unlike the content, so each of these runs must report the
// problem and still exit with 0.
TEST(HostileFiles, ABadOverrideOrStoreIsReportedAndTheGamePlaysOn) {
    RunCases({
        {"an override with a number beyond a double",
         [](const Install& i) {
             rf::test::WriteFile(i.data / "settings.json",
                                 R"({"appServices": {"dependencyCheckSeconds": 1e400}})");
         },
         kPlay, 0, "settings.json: appServices.dependencyCheckSeconds: not valid JSON: a number beyond"},
        {"an override nested 100,000 deep",
         [](const Install& i) { rf::test::WriteFile(i.data / "settings.json", "{\"ads\": " + kDeep + "}"); },
         kPlay, 0, "settings.json: ads[0]"},
        {"an override that is a folder", [](const Install& i) { i.MakeFolder(i.data / "settings.json"); },
         kPlay, 0, "settings.json (could not read it: Is a directory); it is ignored"},
        {"a check that would take a billion seconds",
         [](const Install& i) {
             // 1e9 is a valid number, unlike the 1e400 above, so it gets past the parser and is
             // stopped by the field's own range of 0 to 600.
             rf::test::WriteFile(i.data / "settings.json",
                                 R"({"appServices": {"dependencyCheckSeconds": 1e9}})");
         },
         kPlay, 0, "settings.json: appServices.dependencyCheckSeconds: expected a number from 0 to 600"},
        {"a stored text of a megabyte with a control character",
         [](const Install& i) {
             // A million characters is below the store's limit of 2097152 bytes, so the text is
             // parsed and the raw control character at its end is what gets reported.
             rf::test::WriteFile(i.data / "prefs.json",
                                 "{\"version\": 1, \"entries\": {\"k\": {\"type\": \"string\", "
                                 "\"value\": \"" +
                                     kHuge + "\x01\"}}}");
         },
         kPlay, 0, "invalid string: control character U+0001 (SOH) must be escaped"},
        {"a store nested 100,000 deep",
         [](const Install& i) {
             // At about 200,000 bytes this is well under the size limit, so it is the limit of 32
             // levels that stops it.
             rf::test::WriteFile(i.data / "prefs.json", "{\"version\": 1, \"entries\": " + kDeep + "}");
         },
         kPlay, 0, "nested deeper than 32 levels"},
        {"a store larger than any the game writes",
         [](const Install& i) { rf::test::WriteFile(i.data / "prefs.json", std::string(3 << 20, ' ')); },
         kPlay, 0, "is unreadable (it is larger than 2097152 bytes)"},
    });
}

TEST(HostileFiles, ABadRecordingIsRefusedWithItsLineAndExitCodeTwo) {
    // Makes a setUp that writes `text` as the recording. The inner function keeps a copy, because
    // it runs long after this call has returned.
    const auto recording = [](std::string text) {
        return [text](const Install& i) { rf::test::WriteFile(i.dir / "run.replay", text); };
    };
    const std::vector<std::string> replay = {"--headless", "--replay", "{dir}/run.replay"};
    RunCases({
        {"a run of a trillion frames", recording("seed 1\n1000000000000 end\n"), replay, 2,
         "run.replay:2: '1000000000000' is not a frame number (a whole number from 1 to 10000000)"},
        {"a frame of a billion seconds", recording("seed 1\n3 dt 1e9\n"), replay, 2,
         "run.replay:2: 'dt' needs the frame's length in seconds (from 0 to 86400)"},
        {"a press far off any screen", recording("seed 1\n3 down 1e300 5\n"), replay, 2,
         "run.replay:2: 'down' needs a position X Y in pixels"},
        {"a megabyte word", recording("seed 1\n3 " + kHuge + "\n"), replay, 2,
         "run.replay:2: unknown event 'GGGGGGGG"},
        {"a recording that is a folder", [](const Install& i) { i.MakeFolder(i.dir / "run.replay"); }, replay,
         2, "run.replay: could not read it: Is a directory"},
    });
}

} // namespace
