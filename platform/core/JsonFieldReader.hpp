#pragma once
// Reading JSON files field by field, the one way the data catalogues, the settings files and the
// preference store are read: every broken rule becomes a message that names the file and the
// field ("stacks.json: families[1].easy[0].rings[2].kinds: ...").
//
// The files come from outside the program, so the reader bounds what it accepts: nesting at most
// kMaxJsonNesting levels deep, numbers within the range of a double, whole numbers within the
// range asked for (never wrapped), and every message quotes at most a short prefix of a value
// (QuoteShort), so a huge or deeply nested value can neither blow the stack nor flood the log.
//
// Fields come in two kinds. Required fields of authored data (Integer, Text, Colour, ...): a fault
// says what the field must be and quotes a prefix of what was found, and ends the read. Optional
// fields of settings files (JsonSection), where any field may be left out and then keeps its
// value: a fault never quotes the value, as settings hold keys that must not reach a log line.
// A settings reader either records those faults and goes on with the next field, or ends the
// read at the first one, as its owner chooses.
#include "platform/core/Math.hpp"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rf {

// Deeper nesting than any of the game's files needs; deeper files are refused while parsing.
inline constexpr int kMaxJsonNesting = 32;
// How much of a value a message quotes.
inline constexpr size_t kQuotedPrefix = 32;

// `text` in double quotes, printable: at most `limit` bytes of it (cut on a character boundary,
// then "..."), quotes, backslashes and control characters (NUL included) escaped.
std::string QuoteShort(std::string_view text, size_t limit = kQuotedPrefix);

class JsonSection;

class JsonFieldReader {
public:
    using Json = nlohmann::json;
    // Turns a whole message into the owner's exception and throws it.
    using Raise = void (*)(const std::string& message);
    template <class Error>
    [[noreturn]] static void RaiseAs(const std::string& message) {
        throw Error(message);
    }

    // Every fault ends the read through `raise`.
    JsonFieldReader(std::string_view fileName, Raise raise);
    // Faults of optional fields are added to `faults` and the read goes on; faults that leave
    // nothing to read (the file is not JSON) still end it through `raise`.
    JsonFieldReader(std::string_view fileName, Raise raise, std::vector<std::string>& faults);

    const std::string& fileName() const { return file_; }

    // The parsed file. Refuses text that is not JSON (naming the line and column, quoting
    // nothing), nesting deeper than kMaxJsonNesting and numbers beyond a double (naming the field).
    Json Parse(std::string_view text) const;
    // The same checks, for files whose faults the caller reports elsewhere: null when refused.
    static std::optional<Json> TryParse(std::string_view text);

    [[noreturn]] void Fail(const std::string& path, const std::string& what) const;
    // Records the fault when this reader records them, else fails.
    void Fault(const std::string& path, const std::string& what) const;

    static std::string Index(const std::string& path, size_t i);
    // A key that is not a short plain name is shown as a short quote.
    static std::string Join(const std::string& path, std::string_view key);
    static const Json* Find(const Json& object, std::string_view key);
    // What a message says was found: a short quote of a text, a number or flag as written, the
    // kind and size of a list or object.
    static std::string Describe(const Json& value);

    // The value as a whole number from min to max; null for anything else (a fraction, a text,
    // an unsigned number beyond the range, which is never wrapped round).
    static std::optional<int64_t> WholeIn(const Json& value, int64_t min, int64_t max);
    // The value as a finite number from min to max.
    static std::optional<double> NumberIn(const Json& value, double min, double max);

    // ---- required fields of authored data

    void Object(const Json& value, const std::string& path) const;
    // Unknown fields are most often misspelt ones: refuse them rather than drop them.
    void Keys(const Json& object, const std::string& path,
              std::initializer_list<std::string_view> allowed) const;
    const Json& Field(const Json& object, const std::string& path, std::string_view key) const;
    // A list of `minimum` to `maximum` entries.
    const Json& List(const Json& object, const std::string& path, std::string_view key, size_t minimum,
                     size_t maximum) const;
    int Integer(const Json& object, const std::string& path, std::string_view key, int minimum = INT_MIN,
                int maximum = INT_MAX) const;
    bool Flag(const Json& object, const std::string& path, std::string_view key) const;
    // A non-empty text of at most maxBytes bytes.
    std::string Text(const Json& object, const std::string& path, std::string_view key,
                     size_t maxBytes) const;
    // "#RRGGBB", or also "#RRGGBBAA" where the data may carry an alpha.
    Color Colour(const Json& object, const std::string& path, std::string_view key, bool withAlpha) const;
    // One of a few names, as the owner's value.
    template <class E>
    E OneOf(const Json& object, const std::string& path, std::string_view key,
            std::initializer_list<std::pair<std::string_view, E>> names) const {
        const Json& value = Field(object, path, key);
        if (value.is_string())
            for (const auto& [name, item] : names)
                if (value.template get_ref<const std::string&>() == name) return item;
        std::string expected;
        for (const auto& entry : names) expected += (expected.empty() ? "" : ", ") + std::string(entry.first);
        Fail(Join(path, key), "must be one of " + expected + ", found " + Describe(value));
    }

    // ---- optional fields of settings

    // `object` may be null (the section is absent): every read then does nothing. A present
    // value that is not an object is a fault.
    JsonSection Section(const Json* object, std::string path) const;
    // A top-level section of a parsed file, or null.
    JsonSection Section(const Json& top, std::string_view name) const;

private:
    std::string file_;
    Raise raise_;
    std::vector<std::string>* faults_ = nullptr;
};

// One object of a settings file, read field by field into values that keep what they held when
// the field is absent or faulty. Faults go to the reader (recorded or ending the read) and never
// quote the value.
class JsonSection {
public:
    using Json = nlohmann::json;

    // Every settings number of seconds is at most this: ten minutes is longer than any service a
    // game waits on takes before it gives up.
    static constexpr double kMaxSeconds = 600.0;
    // Texts and identifiers are at most this many bytes, lists of them at most kMaxListEntries.
    static constexpr size_t kMaxTextBytes = 256;
    static constexpr size_t kMaxListEntries = 64;
    // A JSON value kept as text (attribution data) is at most this long once compacted.
    static constexpr size_t kMaxJsonTextBytes = 16 * 1024;

    JsonSection(const JsonFieldReader& reader, const Json* object, std::string path);

    bool present() const { return object_ != nullptr; }
    const Json* object() const { return object_; }
    const std::string& path() const { return path_; }
    JsonSection Child(std::string_view field) const;

    // Reports every field not listed.
    void Known(std::initializer_list<std::string_view> fields) const;

    void Flag(std::string_view field, bool& out) const;
    void Seconds(std::string_view field, double& out, double max = kMaxSeconds) const; // 0 to max
    // Seconds, or a range [min, max] drawn per use; into anything with `min` and `max` members.
    template <class Range>
    void Delay(std::string_view field, Range& out) const {
        double low = 0, high = 0;
        if (ReadDelay(field, low, high)) {
            out.min = low;
            out.max = high;
        }
    }
    void Fraction(std::string_view field, float& out) const; // 0 to 1
    void Whole(std::string_view field, int64_t& out, int64_t min, int64_t max) const;
    void Number(std::string_view field, double& out, double min, double max) const;
    void Text(std::string_view field, std::string& out, size_t maxBytes = kMaxTextBytes) const;
    // A text that must pass `valid`; `shape` says what it must look like.
    void Identifier(std::string_view field, std::string& out, bool (*valid)(std::string_view),
                    std::string_view shape) const;
    void IdentifierList(std::string_view field, std::vector<std::string>& out) const;
    // A JSON value kept as compact JSON text (an object, or a text holding JSON).
    void JsonText(std::string_view field, std::string& out) const;
    // An object of at most maxEntries texts of at most maxValueBytes bytes, by name; replaced whole.
    void TextMap(std::string_view field, std::map<std::string, std::string, std::less<>>& out,
                 size_t maxEntries, size_t maxValueBytes) const;
    // One of a few names.
    template <class E, size_t N>
    void Choice(std::string_view field, const std::array<std::pair<E, std::string_view>, N>& names,
                E& out) const {
        const Json* value = Find(field);
        if (!value) return;
        if (value->is_string()) {
            const std::string& text = value->get_ref<const std::string&>();
            for (const auto& [choice, name] : names) {
                if (name == text) {
                    out = choice;
                    return;
                }
            }
        }
        std::string allowed;
        for (const auto& entry : names) allowed += (allowed.empty() ? "" : ", ") + std::string(entry.second);
        Fault(field, "expected one of " + allowed);
    }

    void Fault(std::string_view field, std::string_view what) const;
    std::string Path(std::string_view field) const;
    const Json* Find(std::string_view field) const;

private:
    bool ReadDelay(std::string_view field, double& low, double& high) const;

    const JsonFieldReader* reader_;
    const Json* object_;
    std::string path_;
};

} // namespace rf
