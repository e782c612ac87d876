#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rf {

class FileCalls;

// Integer, float and text preferences bound to one file. The file is read once, when the store
// is made; Set* only changes memory, and Save writes everything atomically. A value read with
// the wrong getter (an int through GetFloat) returns the default.
class PrefsStore {
public:
    // A store with no file: values live in memory only and Save has nothing to write.
    PrefsStore() = default;
    // Loads the file at once. A missing file means an empty store; an unreadable or corrupt one
    // is moved aside (<file>.corrupt, .corrupt.1, ...) with a warning and the store starts empty.
    explicit PrefsStore(std::filesystem::path file);
    // Saves through `calls` (tests stand in for the disk with it).
    PrefsStore(std::filesystem::path file, FileCalls& calls);

    // The file comes from outside, so what it may hold is bounded; a file beyond these bounds is
    // unreadable. The store refuses (with an error line) a key or text it could not read back,
    // so what it writes it can always read: keys of at most kMaxKeyBytes bytes, at most
    // kMaxEntries of them, texts of at most kMaxTextBytes bytes; kMaxFileBytes holds that much
    // even with every byte escaped.
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxKeyBytes = 64;
    static constexpr size_t kMaxTextBytes = 1024;
    static constexpr size_t kMaxFileBytes = size_t(2) << 20;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes <file>.tmp, syncs it, renames it over the file and syncs the folder
    // (WriteFileAtomically). On failure logs an error naming the file and the reason and returns
    // false; a failure before the rename leaves the previous file exactly as it was.
    bool Save();

    const std::filesystem::path& File() const { return file_; }

    struct Entry {
        std::string key;
        std::string type; // "int", "float" or "string"
        std::string value;
    };
    std::vector<Entry> Entries() const; // sorted by key

    // A look at a file without binding a store to it: nothing is moved, written or logged, even
    // when the file is unreadable (what `ringfall prefs` lists).
    struct Listing {
        bool exists = false;
        std::string problem; // why the file is unreadable; empty when it was read
        std::vector<Entry> entries;
    };
    static Listing Inspect(const std::filesystem::path& file);

    // Moves the file aside to <file>.reset (or .reset.1, ...) and logs where, so the next load
    // starts empty. True when moved or when there was no file. A store already bound to the
    // file keeps its values and would write them back on its next Save.
    static bool ResetFile(const std::filesystem::path& file);

private:
    using Value = std::variant<int, float, std::string>;
    using ValueMap = std::map<std::string, Value, std::less<>>;

    void Load();
    static std::vector<Entry> EntriesOf(const ValueMap& values);
    bool SetAsideUnreadableFile(const std::string& reason);
    bool Admits(std::string_view key) const;
    template <typename T>
    void Set(std::string_view key, T&& value);

    // A few map entries made with the store, so that a key set for the first time in play (the
    // first high score) takes no heap. A copy of the store makes its own.
    struct SpareEntries {
        static constexpr int kCount = 4;
        static constexpr size_t kKeyRoom = 48;
        std::vector<ValueMap::node_type> nodes;
        SpareEntries();
        SpareEntries(const SpareEntries&) : SpareEntries() {}
        SpareEntries& operator=(const SpareEntries&) { return *this; }
        SpareEntries(SpareEntries&&) noexcept = default;
        SpareEntries& operator=(SpareEntries&&) noexcept = default;
    };

    ValueMap values_;
    SpareEntries spares_;
    std::filesystem::path file_;
    FileCalls* calls_ = nullptr;
    // An unreadable file could not be moved aside: Save must not replace it until it has been.
    bool unreadableFileInPlace_ = false;
};

// The store game code talks to: the one of the engine the facades reach (Engine::TryGet; the
// session binds its store there with Engine::UsePrefs). Throws std::logic_error when this thread
// has no engine.
class Prefs {
public:
    static PrefsStore& Store();

    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Store().GetFloat(key, defaultValue);
    }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }
};

} // namespace rf
