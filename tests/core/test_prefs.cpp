/*
 * Runs the preference store against files in a temporary folder: a test fills one store, saves it,
 * then opens a second store on the same path to play the part of a restart. The fixture's log
 * listener gathers warnings and errors, so tests can check what was reported as well as what was
 * stored. Set calls change memory and Save writes the file, which is why checks sit on both sides
 * of each save. The last part forks a child that saves in a loop, kills it, and compares the file
 * with the states that its piped reports allow.
 */
#include "platform/core/Log.hpp"
#include "platform/core/Paths.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/core/Random.hpp"
#include "support/EngineHarness.hpp"
#include "support/TempDir.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using rf::Log;
using rf::LogMessage;
using rf::LogType;
using rf::Prefs;
using rf::PrefsStore;
using rf::test::ReadFile;
using rf::test::WriteFile;

// Floats are compared by their bytes because == is too weak here: -0.0f == 0.0f holds, although
// the first is 0x80000000 and the second 0. The memcpy reads the bytes without breaking the
// aliasing rules.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Many tests provoke warnings and errors on purpose, so the console is held to exceptions.
        // The listener below must still receive the quieter messages, since tests count them.
        Log::SetConsoleLevel(LogType::Exception);
        // The lambda holds this, so the listener must be gone before the fixture is destroyed;
        // TearDown removes it by token.
        token_ = Log::AddListener([this](const LogMessage& message) {
            if (message.type == LogType::Warning) warnings.emplace_back(message.message);
            if (message.type == LogType::Error) errors.emplace_back(message.message);
        });
    }
    void TearDown() override {
        Log::RemoveListener(token_);
        Log::SetConsoleLevel(LogType::Info);
    }

    rf::test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path file = dir / "prefs.json";
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

private:
    int token_ = 0;
};

TEST_F(PrefsTest, ValuesSurviveARestartBitForBit) {
    // Values that a decimal round trip easily damages: a negative zero, the smallest denormal, and
    // the infinities, for which JSON has no number. 16777217 is 2^24 + 1, which a float cannot
    // hold, so that literal is already 16777216.
    const float floats[] = {0.1f,     -0.0f,        1.0f / 3.0f, FLT_MIN,  FLT_MAX,
                            -FLT_MAX, FLT_TRUE_MIN, 16777217.0f, INFINITY, -INFINITY};
    // The last text needs its length of 10 (3 + 1 + 6); built from the bare literal it would end
    // at the nul and hold just "nul".
    const std::string texts[] = {"", "plain", "quote \" backslash \\ newline \n tab \t", "ünïcødé ✓",
                                 std::string("nul\0inside", 10)};
    {
        PrefsStore store(file);
        for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat("float" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(texts); ++i) store.SetString("text" + std::to_string(i), texts[i]);
        // Kept out of the array because a NaN is checked with isnan below, not by its exact bits.
        store.SetFloat("nan", NAN);
        store.SetInt("max", INT_MAX);
        store.SetInt("min", INT_MIN);
        store.SetInt("", 7);                    // an empty key is still a key
        store.SetString("badUtf8", "\xff\xfe"); // must not make the save throw
        EXPECT_FALSE(fs::exists(file)) << "Set must not touch the disk";
        ASSERT_TRUE(store.Save());
        // Changed after the save and just before the store is destroyed, so a destructor that
        // saved would put 1 in the file and fail the INT_MAX check below.
        store.SetInt("max", 1);
    }
    PrefsStore reloaded(file);
    for (size_t i = 0; i < std::size(floats); ++i) {
        EXPECT_EQ(Bits(reloaded.GetFloat("float" + std::to_string(i))), Bits(floats[i])) << floats[i];
    }
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(reloaded.GetString("text" + std::to_string(i)), texts[i]);
    EXPECT_TRUE(std::isnan(reloaded.GetFloat("nan")));
    EXPECT_EQ(reloaded.GetInt("max"), INT_MAX) << "an unsaved change must not reach the file";
    EXPECT_EQ(reloaded.GetInt("min"), INT_MIN);
    EXPECT_EQ(reloaded.GetInt(""), 7);
    // Presence is all that is checked: the two bytes are not valid UTF-8, so the test makes no
    // demand on the text that comes back.
    EXPECT_TRUE(reloaded.HasKey("badUtf8"));
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST_F(PrefsTest, NewKeysOfAnyLengthAndTypeReadBackSortedAndACopyStandsApart) {
    // More new keys than the store lays in room for, and keys longer than that room.
    const std::string longKey(PrefsStore::kMaxKeyBytes, 'k');
    // Built without a path, so this store lives in memory.
    PrefsStore store;
    std::map<std::string, int> expected;
    for (const std::string& key : {std::string("Level"), std::string("Highscore"), longKey, std::string("a"),
                                   std::string(60, 'm'), std::string("CurrentScore"), std::string("z")}) {
        // Numbers the keys 1 to 7 in insertion order, which is not sorted order; a value that
        // ended up under the wrong key would show.
        const int value = int(expected.size()) + 1;
        store.SetInt(key, value);
        expected[key] = value;
    }
    store.SetString("text", "kept");
    store.SetFloat("volume", 0.5f);
    PrefsStore copy = store;
    copy.SetInt("onlyInTheCopy", 9);
    // "Level" is 1 in the original. The loop below still expects 1 there, so storage shared
    // between the two stores would be caught.
    copy.SetInt("Level", 42);
    for (const auto& [key, value] : expected) EXPECT_EQ(store.GetInt(key), value) << key.size();
    EXPECT_EQ(store.GetString("text"), "kept");
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_FALSE(store.HasKey("onlyInTheCopy"));
    EXPECT_EQ(copy.GetInt("Level"), 42);
    EXPECT_EQ(copy.GetInt(longKey), expected[longKey]);
    const std::vector<PrefsStore::Entry> entries = store.Entries();
    // Seven integer keys plus "text" and "volume" make nine entries.
    ASSERT_EQ(entries.size(), expected.size() + 2);
    // Strictly less, so this rules out duplicate keys as well as wrong order.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
}

TEST_F(PrefsTest, WrongTypeOrMissingKeyReadsTheDefault) {
    PrefsStore store(file);
    store.SetInt("level", 3);
    store.SetFloat("volume", 0.5f);
    store.SetString("skin", "gold");

    EXPECT_EQ(store.GetInt("missing", 9), 9);
    EXPECT_EQ(store.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("missing", "none"), "none");
    // Types are not converted, even where it would be possible: the int 3 read as a float gives
    // the default -1, not 3.
    EXPECT_EQ(store.GetFloat("level", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("level", "x"), "x");
    EXPECT_EQ(store.GetInt("volume", -1), -1);
    EXPECT_EQ(store.GetInt("skin", -1), -1);
    // The mismatched reads above must leave the stored values and types as they were.
    EXPECT_EQ(store.GetInt("level"), 3);
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_EQ(store.GetString("skin"), "gold");

    store.SetString("level", "now text"); // a Set replaces the type as well
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_EQ(store.GetString("level"), "now text");

    store.SetFloat("tenth", 0.1f);
    const std::vector<PrefsStore::Entry> entries = store.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, "level");
    EXPECT_EQ(entries[0].type, "string");
    EXPECT_EQ(entries[1].key, "skin");
    EXPECT_EQ(entries[2].key, "tenth");
    EXPECT_EQ(entries[2].type, "float");
    // The nearest float to 0.1 is about 0.100000001; the listing is expected to give the short
    // text, not those extra digits.
    EXPECT_EQ(entries[2].value, "0.1");
    EXPECT_EQ(entries[3].key, "volume");

    EXPECT_TRUE(store.HasKey("skin"));
    store.DeleteKey("skin");
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("skin"));
    store.DeleteAll();
    EXPECT_TRUE(store.Entries().empty());
}

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndDefaultsUsed) {
    const std::string valid = R"({"version": 1, "entries": {"best": {"type": "int", "value": 12}}})";
    // Covers broken text, wrong JSON shapes, a missing or unknown version, and entries whose type
    // and value disagree. Two values are well formed but out of range: 3000000000 is above INT_MAX
    // (2147483647), and 1e300 is above FLT_MAX (about 3.4e38). A bad entry condemns the whole file
    // rather than being skipped.
    const std::string bad[] = {
        "",
        "{",
        valid.substr(0, valid.size() / 2), // cut off mid-write
        "not json at all",
        std::string("\0\0\0\0", 4),
        "null",
        "[]",
        R"({"entries": {}})",
        R"({"version": 99, "entries": {}})",
        R"({"version": 1, "entries": []})",
        R"({"version": 1, "entries": {"best": 12}})",
        R"({"version": 1, "entries": {"best": {"type": "int"}}})",
        R"({"version": 1, "entries": {"best": {"type": "colour", "value": 12}}})",
        R"({"version": 1, "entries": {"best": {"type": "int", "value": "12"}}})",
        R"({"version": 1, "entries": {"best": {"type": "int", "value": 1.5}}})",
        R"({"version": 1, "entries": {"best": {"type": "int", "value": 3000000000}}})",
        R"({"version": 1, "entries": {"best": {"type": "float", "value": 1e300}}})",
        R"({"version": 1, "entries": {"best": {"type": "string", "value": 4}}})",
    };
    for (const std::string& contents : bad) {
        SCOPED_TRACE("contents: " + contents);
        WriteFile(file, contents);
        // The fixture's list lasts for the whole test, so it is emptied to let the count below
        // cover this case alone.
        warnings.clear();
        {
            // Loading happens in the constructor, so the file must already be moved and the
            // warning logged before any other call.
            PrefsStore store(file);
            EXPECT_TRUE(store.Entries().empty());
            EXPECT_EQ(store.GetInt("best", -1), -1);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
            EXPECT_FALSE(fs::exists(file));
            ASSERT_EQ(ReadFile(dir / "prefs.json.corrupt"), contents);

            store.SetInt("best", 1);
            ASSERT_TRUE(store.Save());
        }
        EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt"), contents)
            << "a save must never replace the kept copy";
        EXPECT_EQ(PrefsStore(file).GetInt("best"), 1);
        // Frees the name for the next case. Otherwise that case's copy would get a numbered name
        // and the check would read this one again.
        fs::remove(dir / "prefs.json.corrupt");
    }
    // An unreadable file counts as a warning, not an error, because the store carries on with
    // defaults.
    EXPECT_TRUE(errors.empty());
}

// The plain name and ".1" are taken, so the third copy must go to ".2", and the warning must give
// the name really used.
TEST_F(PrefsTest, EarlierCorruptCopiesAreKept) {
    WriteFile(dir / "prefs.json.corrupt", "first");
    WriteFile(dir / "prefs.json.corrupt.1", "second");
    WriteFile(file, "third");
    PrefsStore store(file);
    EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt"), "first");
    EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt.1"), "second");
    EXPECT_EQ(ReadFile(dir / "prefs.json.corrupt.2"), "third");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("prefs.json.corrupt.2"), std::string::npos) << warnings[0];
}

TEST_F(PrefsTest, FailedSaveLogsAnErrorAndKeepsThePreviousFile) {
    {
        PrefsStore store(file);
        store.SetInt("coins", 1);
        ASSERT_TRUE(store.Save());
    }
    const std::string saved = ReadFile(file);

    // A folder in the way of the temporary file makes the write fail even for root.
    fs::create_directory(dir / "prefs.json.tmp");
    // Loads coins = 1 from the first save, then tries to replace it with 2.
    PrefsStore store(file);
    store.SetInt("coins", 2);
    EXPECT_FALSE(store.Save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    // The system's text for opening a folder for writing is "Is a directory", so this word shows
    // that the cause was passed on.
    EXPECT_NE(errors[0].find("directory"), std::string::npos)
        << "the reason belongs in the line: " << errors[0];
    EXPECT_EQ(ReadFile(file), saved);

    // Once the obstacle is gone the values that failed to save are still there to write.
    fs::remove(dir / "prefs.json.tmp");
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(PrefsStore(file).GetInt("coins"), 2);
}

TEST_F(PrefsTest, SaveUnderARegularFileFailsWithAnError) {
    WriteFile(dir / "blocker", "a file, not a folder");
    // The parent of this path is a regular file, so the folder for the store cannot be created.
    // Opening the store must stay silent about it: the single error counted below belongs to Save.
    const fs::path blocked = dir / "blocker" / "prefs.json";
    PrefsStore store(blocked);
    store.SetInt("coins", 2);
    EXPECT_FALSE(store.Save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(blocked.string()), std::string::npos) << errors[0];
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file, not a folder");
}

TEST_F(PrefsTest, SaveCreatesMissingFolders) {
    const fs::path nested = dir / "data" / "ringfall" / "prefs.json";
    PrefsStore store(nested);
    store.SetString("name", "x");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PrefsStore(nested).GetString("name"), "x");
}

TEST_F(PrefsTest, ResetFileMovesItAsideWithoutReplacingEarlierResets) {
    EXPECT_TRUE(PrefsStore::ResetFile(file)) << "no file is already a reset state";
    // Round 0 ends up in "prefs.json.reset" and round 1 in "prefs.json.reset.1". The HasKey check
    // shows that each round starts with nothing carried over.
    for (int round = 0; round < 2; ++round) {
        PrefsStore store(file);
        EXPECT_FALSE(store.HasKey("round"));
        store.SetInt("round", round);
        ASSERT_TRUE(store.Save());
        EXPECT_TRUE(PrefsStore::ResetFile(file));
        EXPECT_FALSE(fs::exists(file));
    }
    // A reset file is still a complete store, so it can be opened as one. The default -1 tells a
    // missing key from the stored 0.
    EXPECT_EQ(PrefsStore(dir / "prefs.json.reset").GetInt("round", -1), 0);
    EXPECT_EQ(PrefsStore(dir / "prefs.json.reset.1").GetInt("round", -1), 1);
}

TEST_F(PrefsTest, FacadeUsesTheEnginesBoundStoreElseMemory) {
    rftest::EngineHarness h;
    PrefsStore store(file);
    h.engine.UsePrefs(&store);
    Prefs::SetInt("level", 4);
    EXPECT_EQ(store.GetInt("level"), 4);
    EXPECT_TRUE(Prefs::Save());
    EXPECT_EQ(PrefsStore(file).GetInt("level"), 4);

    // Unbinds the store, which is destroyed before the harness because it was declared later. The
    // memory store that takes over must not have picked up "level".
    h.engine.UsePrefs(nullptr);
    EXPECT_FALSE(Prefs::HasKey("level"));
    Prefs::SetFloat("volume", 0.25f);
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.25f);
    EXPECT_FALSE(store.HasKey("volume"));
    EXPECT_TRUE(Prefs::Save()) << "the memory store has nothing to write";
}

TEST(PrefsPaths, DefaultDataDirectoryFollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins; a relative one such as "relative/xdg" is passed over in
    // favour of HOME.
    const Case cases[] = {
        {"/xdg", "/home/me", "/xdg/ringfall"},
        {nullptr, "/home/me", "/home/me/.local/share/ringfall"},
        {"relative/xdg", "/home/me", "/home/me/.local/share/ringfall"},
        {"", "", "./ringfall-data"},
        {nullptr, nullptr, "./ringfall-data"},
    };
    // Copies the text, because the pointer from getenv may not outlive the setenv calls below. An
    // unset variable becomes nullopt, so it can be told from one set to an empty value.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    const auto xdg = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        // EXPECT rather than ASSERT: a failure must not leave the test before the environment,
        // shared by the whole process, is put back.
        EXPECT_EQ(rf::DefaultDataDirectory(), fs::path(c.expected));
    }
    put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

// The crash test's child, save number `save`: one new key, and one existing key changed.
template <typename SetFn>
void ApplySave(int save, SetFn set) {
    set("key" + std::to_string(save), save);
    set("key" + std::to_string(save / 2), 100000 + save);
}

// Replays saves 0 to lastSave in a plain map. StateAfter(2) gives key0 = 100001, key1 = 100002 and
// key2 = 2. Save n brings the map to n + 1 keys, so two different save numbers never give equal
// states; -1 gives an empty map.
std::map<std::string, int> StateAfter(int lastSave) {
    std::map<std::string, int> state;
    for (int save = 0; save <= lastSave; ++save) {
        ApplySave(save, [&](const std::string& key, int value) { state[key] = value; });
    }
    return state;
}

// Leaves through _exit so that the forked copy runs neither the fixture's destructors, which
// belong to the parent's temporary folder, nor the test framework's exit handlers.
[[noreturn]] void RunSavingChild(const fs::path& file, int reportFd) {
    PrefsStore store(file);
    for (int save = 0; save < 1000; ++save) {
        ApplySave(save, [&](const std::string& key, int value) { store.SetInt(key, value); });
        if (!store.Save()) ::_exit(2);
        // Sent after Save has returned true, so a number in the pipe means that save was finished.
        // Reporting earlier would make the parent expect values that may not be on disk.
        if (::write(reportFd, &save, sizeof save) != sizeof save) ::_exit(3);
    }
    ::_exit(0);
}

// Reads one report; false at the end of the pipe.
bool ReadReport(int fd, int& save) {
    size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&save);
    // A pipe read may return fewer bytes than asked, so the pieces are gathered until the int is
    // whole. A signal just repeats the read; an end of pipe partway through gives false.
    while (got < sizeof save) {
        const ssize_t count = ::read(fd, bytes + got, sizeof save - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        got += static_cast<size_t>(count);
    }
    return true;
}

TEST_F(PrefsTest, KilledWhileSavingNeverLosesASavedValue) {
    // The fixed seed repeats the same choices on each run, though process timing still varies
    // where the kill lands.
    rf::RandomSource random(2024);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // This folder does not exist yet, so each round starts without a store and an early kill
        // can also hit the first save.
        const fs::path roundFile = dir / ("round" + std::to_string(round)) / "prefs.json";
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunSavingChild(roundFile, pipeFds[1]);
        }
        ::close(pipeFds[1]);

        // Let the child get some way in, then kill it a random moment later.
        const int killAfter = random.Range(-1, 100);
        int lastReported = -1;
        int report = 0;
        while (lastReported < killAfter && ReadReport(pipeFds[0], report)) lastReported = report;
        ::usleep(static_cast<useconds_t>(random.Range(0, 2000)));
        ::kill(child, SIGKILL);
        // The child must be dead and reaped before the file is read. Reports it wrote before dying
        // stay in the pipe and are drained afterwards; that loop ends because the parent closed
        // its own write end.
        int status = 0;
        ::waitpid(child, &status, 0);
        while (ReadReport(pipeFds[0], report)) lastReported = report;
        ::close(pipeFds[0]);
        // A fast child may finish all 1000 saves before the signal and exit with 0. Codes 2 and 3
        // mean a failed save or report.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the child's save failed";

        warnings.clear();
        PrefsStore loaded(roundFile);
        // The message is built only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_FALSE(fs::exists(dir / ("round" + std::to_string(round)) / "prefs.json.corrupt"));
        std::map<std::string, int> state;
        for (const auto& entry : loaded.Entries()) {
            // Stops here on another type, since stoi would throw on text that is not a number.
            ASSERT_EQ(entry.type, "int");
            state[entry.key] = std::stoi(entry.value);
        }
        // The save in flight at the kill may or may not have landed, but nothing else.
        const bool matchesLastReport = state == StateAfter(lastReported);
        // The kill can fall between a finished save and its report. If 5 was the last number read,
        // the file may hold the 6 keys of save 5 or the 7 of save 6; fewer keys would mean a
        // reported save was lost.
        const bool matchesInterrupted = state == StateAfter(lastReported + 1);
        EXPECT_TRUE(matchesLastReport || matchesInterrupted)
            << "last reported save " << lastReported << ", file holds " << state.size() << " keys";
    }
}

} // namespace
