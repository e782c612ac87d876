/*
 * Keeps typed preferences in a sorted map in memory and converts them to and from a versioned JSON
 * file. A store made with a path loads it once, parsing into a scratch map that replaces the live
 * one only if the whole document passes. A file that fails is renamed aside; if that fails too, a
 * flag makes Save retry the move before it writes. New keys pass the size and count limits that
 * loading checks, and up to four of them reuse map nodes built in advance.
 */
#include "platform/core/Prefs.hpp"

#include "platform/core/AtomicFile.hpp"
#include "platform/core/BrowserStorage.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "platform/core/Log.hpp"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

namespace rf {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ParseDocument accepts this number alone, so raising it without also reading the old format would
// make existing files count as unreadable and be moved aside.
constexpr int kFormatVersion = 1;

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

// <file><suffix>, or <file><suffix>.1, .2, ...: the first name not taken, so nothing set aside
// earlier is ever replaced.
fs::path FreeAsideName(const fs::path& file, std::string_view suffix) {
    const fs::path base = WithSuffix(file, suffix);
    std::error_code error;
    fs::path candidate = base;
    // The status of the link itself is asked for, so a dangling symlink also counts as a taken
    // name. The number is added to base, not to the last candidate: after x.corrupt come
    // x.corrupt.1 and x.corrupt.2.
    for (int n = 1; fs::exists(fs::symlink_status(candidate, error)); ++n) {
        candidate = WithSuffix(base, "." + std::to_string(n));
    }
    return candidate;
}

// The declared type decides how the JSON value is read. On false, out keeps what it held.
bool ParseValue(const std::string& type, const json& value, std::variant<int, float, std::string>& out) {
    if (type == "int") {
        // Unsigned values come first because is_number_integer is true for them as well. Read as
        // int64_t, 18446744073709551615 would turn into -1 and pass the range check below.
        if (value.is_number_unsigned()) {
            const auto number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(INT_MAX)) return false;
            out = static_cast<int>(number);
            return true;
        }
        if (!value.is_number_integer()) return false;
        const auto number = value.get<int64_t>();
        if (number < INT_MIN || number > INT_MAX) return false;
        out = static_cast<int>(number);
        return true;
    }
    if (type == "float") {
        // JSON has no literal for these three values, so they travel as the strings FloatToJson
        // writes.
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            if (text == "nan")
                out = NAN;
            else if (text == "inf")
                out = INFINITY;
            else if (text == "-inf")
                out = -INFINITY;
            else
                return false;
            return true;
        }
        if (!value.is_number()) return false;
        const double number = value.get<double>();
        // Converting a double outside float's range is undefined, so 1e39 is refused before the
        // cast.
        if (std::fabs(number) > FLT_MAX) return false;
        out = static_cast<float>(number);
        return true;
    }
    if (type == "string") {
        if (!value.is_string() || value.get_ref<const std::string&>().size() > PrefsStore::kMaxTextBytes)
            return false;
        out = value.get<std::string>();
        return true;
    }
    return false;
}

// A type of its own lets ParseDocument catch the reader's complaints without swallowing other
// exceptions.
struct DocumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// On failure reason is set and values may already hold the entries read before the bad one, so
// callers pass a scratch map and use it only on true. The map type is a template parameter because
// PrefsStore keeps its ValueMap private.
template <typename Map>
bool ParseDocument(const std::string& text, Map& values, std::string& reason) {
    json document;
    try {
        // The reader bounds the nesting and quotes nothing of the file in its reason.
        document = JsonFieldReader("", &JsonFieldReader::RaiseAs<DocumentError>).Parse(text);
    } catch (const DocumentError& error) {
        reason = std::string(error.what()).substr(2); // without the empty file name's ": "
        return false;
    }
    if (!document.is_object()) {
        reason = "the top level is not an object";
        return false;
    }
    const auto version = document.find("version");
    if (version == document.end() || *version != kFormatVersion) {
        reason = "missing or unknown version";
        return false;
    }
    const auto entries = document.find("entries");
    if (entries == document.end() || !entries->is_object()) {
        reason = "no entries object";
        return false;
    }
    if (entries->size() > PrefsStore::kMaxEntries) {
        reason = "more than " + std::to_string(PrefsStore::kMaxEntries) + " entries";
        return false;
    }
    for (const auto& [key, entry] : entries->items()) {
        // An entry that is not an object yields end() for both iterators, so the test below
        // rejects it through the same path as a missing field. That test must compare with end()
        // before it dereferences either one.
        const auto type = entry.is_object() ? entry.find("type") : entry.end();
        const auto value = entry.is_object() ? entry.find("value") : entry.end();
        typename Map::mapped_type parsed;
        if (key.size() > PrefsStore::kMaxKeyBytes || type == entry.end() || value == entry.end() ||
            !type->is_string() || !ParseValue(type->template get<std::string>(), *value, parsed)) {
            // One bad entry fails the whole document rather than being dropped, since a later Save
            // would otherwise erase it for good.
            reason = "bad entry " + QuoteShort(key);
            return false;
        }
        values.emplace(key, std::move(parsed));
    }
    return true;
}

// The JSON writer would print a non-finite number as null, which ParseValue refuses, and that
// would make the whole file unreadable on the next start.
json FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // float -> double is exact, and the JSON writer prints doubles so they read back bit for bit.
    return static_cast<double>(value);
}

template <typename Map>
std::string SerialiseDocument(const Map& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) {
        json entry;
        // The type name stored beside each value keeps an int 1 and a float 1 apart, which the
        // number alone might not. The three names must match those ParseValue tests for.
        if (const int* number = std::get_if<int>(&value)) {
            entry = {{"type", "int"}, {"value", *number}};
        } else if (const float* real = std::get_if<float>(&value)) {
            entry = {{"type", "float"}, {"value", FloatToJson(*real)}};
        } else {
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
        entries[key] = std::move(entry);
    }
    const json document = {{"version", kFormatVersion}, {"entries", std::move(entries)}};
    // Invalid UTF-8 in a key or text is replaced rather than failing every later save.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The shortest text that reads back as the same float.
std::string FloatText(float value) {
    char buffer[32];
    // Tries 6, 7, then 8 digits. 0.1f stops at once with "0.1", while 16777216 gives 1.67772e+07
    // and 1.677722e+07, both different floats, before 8 digits give "16777216".
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) return buffer;
    }
    // Nine significant digits identify every float. NaN also ends up here, because it compares
    // unequal even to itself.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

} // namespace

PrefsStore::PrefsStore(fs::path file) : PrefsStore(std::move(file), FileCalls::System()) {}

// The store keeps a pointer to calls, which must therefore outlive its last Save. An empty path
// skips loading and leaves a store that lives in memory only.
PrefsStore::PrefsStore(fs::path file, FileCalls& calls) : file_(std::move(file)), calls_(&calls) {
    if (!file_.empty()) Load();
}

void PrefsStore::Load() {
    std::error_code error;
    // Only a definite "not found" passes quietly. Another failure, such as a folder that may not
    // be searched, goes on to the read and is reported there.
    if (fs::symlink_status(file_, error).type() == fs::file_type::not_found) return;

    std::string reason;
    ValueMap loaded;
    const std::optional<std::string> text = ReadWholeFile(file_, &reason, kMaxFileBytes);
    if (text && ParseDocument(*text, loaded, reason)) {
        values_ = std::move(loaded);
        return;
    }
    SetAsideUnreadableFile(reason);
}

bool PrefsStore::SetAsideUnreadableFile(const std::string& reason) {
    const fs::path aside = FreeAsideName(file_, ".corrupt");
    std::error_code error;
    fs::rename(file_, aside, error);
    // Updated on success as well as failure, so a retry from Save that manages the move also
    // clears the flag.
    unreadableFileInPlace_ = static_cast<bool>(error);
    if (error) {
        Log::Warning("prefs: " + file_.string() + " is unreadable (" + reason +
                     ") and could not be moved to " + aside.string() + ": " + error.message() +
                     "; starting from defaults");
        return false;
    }
    Log::Warning("prefs: " + file_.string() + " is unreadable (" + reason + "); moved it to " +
                 aside.string() + " and started from defaults");
    return true;
}

PrefsStore::SpareEntries::SpareEntries() {
    ValueMap made;
    nodes.reserve(kCount);
    for (int index = 0; index < kCount; ++index) {
        // The digits are placeholders: they need only differ, so that each emplace creates a node.
        // Set overwrites them with the real key.
        std::string key(1, char('0' + index));
        // Reserved up front, so that a later assign of a key up to this length fits the existing
        // buffer.
        key.reserve(kKeyRoom);
        made.emplace(std::move(key), 0);
    }
    while (!made.empty()) nodes.push_back(made.extract(made.begin()));
}

template <typename T>
void PrefsStore::Set(std::string_view key, T&& value) {
    // Assigning in place keeps an update of an existing key free of allocation.
    if (auto it = values_.find(key); it != values_.end()) {
        // This may also change the stored type: after SetInt on a key that held a float, GetFloat
        // returns its default.
        it->second = std::forward<T>(value);
    } else if (Admits(key)) {
        // A key of 49 to 64 bytes is allowed but would outgrow a spare's buffer, so it takes an
        // ordinary allocation, as does a new key once the spares are used up. Deleting keys does
        // not refill them.
        if (spares_.nodes.empty() || key.size() > SpareEntries::kKeyRoom) {
            values_.emplace(std::string(key), std::forward<T>(value));
            return;
        }
        ValueMap::node_type entry = std::move(spares_.nodes.back());
        spares_.nodes.pop_back();
        // A key can be changed only while its node is outside a map, so it is written before the
        // insert. The lookup above found no such key, so the insert takes the node.
        entry.key().assign(key);
        entry.mapped() = std::forward<T>(value);
        values_.insert(std::move(entry));
    }
}

// What the store writes it must read back, so it takes no more than the file's bounds allow.
bool PrefsStore::Admits(std::string_view key) const {
    if (key.size() > kMaxKeyBytes) {
        Log::Error("prefs: refused the key " + QuoteShort(key) + " of " + std::to_string(key.size()) +
                   " bytes (keys are at most " + std::to_string(kMaxKeyBytes) + ")");
        return false;
    }
    // Set asks only about keys not yet present, so a full store still accepts updates. With 256
    // keys held, one more would make a file that loading rejects.
    if (values_.size() >= kMaxEntries) {
        Log::Error("prefs: refused the key " + QuoteShort(key) + ": the store holds its most, " +
                   std::to_string(kMaxEntries) + " keys");
        return false;
    }
    return true;
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    const int* value = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void PrefsStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    const float* value = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    const std::string* value = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    // Checked before the lookup, so a refused text leaves an existing value as it was.
    if (value.size() > kMaxTextBytes) {
        Log::Error("prefs: refused a text of " + std::to_string(value.size()) + " bytes for " +
                   QuoteShort(key) + " (texts are at most " + std::to_string(kMaxTextBytes) + " bytes)");
        return;
    }
    if (auto it = values_.find(key); it != values_.end()) {
        if (auto* text = std::get_if<std::string>(&it->second)) {
            // Assigning into the stored string reuses its buffer, where going through Set would
            // first build a temporary string.
            text->assign(value);
            return;
        }
    }
    Set(key, std::string(value));
}

bool PrefsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefsStore::DeleteKey(std::string_view key) {
    // The map's transparent comparator lets find take the view without building a string, and the
    // iterator then does the erasing.
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void PrefsStore::DeleteAll() {
    values_.clear();
}

bool PrefsStore::Save() {
    if (file_.empty()) return true;
    // Writing now would replace the unreadable file, the only copy of whatever can still be
    // recovered from it, so the move is tried again first.
    if (unreadableFileInPlace_ && !SetAsideUnreadableFile("unreadable at start-up")) {
        Log::Error("prefs: could not save " + file_.string() +
                   ": the unreadable file there could not be moved aside, so it is left untouched");
        return false;
    }
    std::string reason;
    // The whole map is written each time, so deleted keys leave the file only at this point.
    const std::string text = SerialiseDocument(values_);
    if (!WriteFileAtomically(file_, text, reason, *calls_)) {
        Log::Error("prefs: could not save " + file_.string() + ": " + reason + "; the previous file is kept");
        return false;
    }
#if defined(__EMSCRIPTEN__)
    // In the browser the file goes with the page; its storage is what survives a reload.
    if (!BrowserStorage::Save(file_.string(), text)) {
        // The file itself was written by now, but false is still returned because that copy does
        // not outlast the page.
        Log::Error("prefs: the browser refused to store " + file_.string() +
                   " (storage turned off or full); progress will not survive a reload");
        return false;
    }
#endif
    return true;
}

std::vector<PrefsStore::Entry> PrefsStore::Entries() const {
    return EntriesOf(values_);
}

PrefsStore::Listing PrefsStore::Inspect(const fs::path& file) {
    Listing listing;
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return listing;
    // Set before reading, so an unreadable file is listed as existing, with a problem and no
    // entries.
    listing.exists = true;
    ValueMap values;
    const std::optional<std::string> text = ReadWholeFile(file, &listing.problem, kMaxFileBytes);
    if (text && ParseDocument(*text, values, listing.problem)) listing.entries = EntriesOf(values);
    return listing;
}

std::vector<PrefsStore::Entry> PrefsStore::EntriesOf(const ValueMap& values) {
    std::vector<Entry> entries;
    entries.reserve(values.size());
    for (const auto& [key, value] : values) {
        if (const int* number = std::get_if<int>(&value)) {
            entries.push_back({key, "int", std::to_string(*number)});
        } else if (const float* real = std::get_if<float>(&value)) {
            // std::to_string would print six decimals and show 1e-7 as 0.000000.
            entries.push_back({key, "float", FloatText(*real)});
        } else {
            entries.push_back({key, "string", std::get<std::string>(value)});
        }
    }
    return entries;
}

bool PrefsStore::ResetFile(const fs::path& file) {
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) {
        Log::Info("prefs: " + file.string() + " does not exist; nothing to reset");
        return true;
    }
    // A rename rather than a deletion, so the old preferences can still be brought back by hand.
    const fs::path aside = FreeAsideName(file, ".reset");
    fs::rename(file, aside, error);
    if (error) {
        Log::Error("prefs: could not reset " + file.string() + ": " + error.message());
        return false;
    }
    Log::Info("prefs: moved " + file.string() + " to " + aside.string() + "; the next start uses defaults");
    return true;
}

PrefsStore& Prefs::Store() {
    // The engine is looked up on each call and no reference is kept here, so the facade follows
    // whichever engine the thread currently has.
    return Engine::Get().prefs();
}

} // namespace rf
