/*
 * Parses JSON under a nesting limit and turns its values into checked C++ values, wording refusals
 * as file, field path and reason. Parse and TryParse drive BoundedBuilder through nlohmann's SAX
 * interface. JsonFieldReader then reads required fields, where the first bad one ends the read
 * through Fail. JsonSection reads optional ones: an absent or refused field leaves the caller's
 * default in place, and a refusal goes to Fault, which collects messages if the reader was given a
 * list and otherwise ends the read as well. Sections point at the reader and the document, so both
 * must outlive them.
 */
#include "platform/core/JsonFieldReader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace rf {
namespace {

using Json = nlohmann::json;

// Where the parse stopped and why, in words that quote nothing of the file.
struct ParseFault {
    size_t byte = 0;
    std::string path;   // the field being read, when known
    std::string reason; // without the parser's "last read: ..." quote
    // True when the byte offset is the useful clue; false when the field path is reported instead,
    // as for a number out of range or nesting that is too deep.
    bool positional = true;
};

// Builds the document as nlohmann's own parser does, but keeps the path of the value being read
// and refuses nesting deeper than kMaxJsonNesting, so that no later recursive walk over the
// value (printing, copying) can run out of stack.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
public:
    Json root;
    ParseFault fault;

    bool null() override { return Put(nullptr); }
    bool boolean(bool value) override { return Put(value); }
    bool number_integer(number_integer_t value) override { return Put(value); }
    bool number_unsigned(number_unsigned_t value) override { return Put(value); }
    bool number_float(number_float_t value, const string_t& /*text*/) override { return Put(value); }
    bool string(string_t& value) override { return Put(std::move(value)); }
    bool binary(binary_t& value) override { return Put(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*elements*/) override { return Open(Json::object()); }
    bool key(string_t& name) override {
        // The parser reports a key only inside an object, so there is an open level here.
        Level& level = levels_.back();
        level.key = name;
        // This inserts a null under the name, which Place then overwrites. A repeated key finds
        // its existing slot, so the last value wins.
        level.slot = &(*level.container)[name];
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t /*elements*/) override { return Open(Json::array()); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                     const nlohmann::detail::exception& error) override {
        fault.byte = position;
        fault.path = Path();
        // nlohmann's id for a number that overflows. The syntax is fine in that case, so the field
        // path helps more than a line and column.
        if (error.id == 406) {
            fault.reason = "a number beyond the range of a double (about 1.8e308)";
            fault.positional = false;
            return false;
        }
        std::string reason = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ... ;
        // last read: '<the text>'": keep the words between the position and the quote.
        if (const size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
        if (const size_t quote = reason.find("; last read:"); quote != std::string::npos) reason.erase(quote);
        fault.reason = reason;
        return false;
    }

private:
    // One open object or list. The container pointers stay valid because a list grows only while
    // it is the innermost level, when no deeper level points into it, and an object's values do
    // not move when others are added.
    struct Level {
        Json* container;
        std::string key;      // objects: the field being read
        Json* slot = nullptr; // objects: where its value goes
    };

    // Stores a value where the parse stands and returns its final address: the root, the end of
    // the open list, or the slot that key() prepared. Open needs that address to fill the new
    // container in place.
    Json* Place(Json&& value) {
        if (levels_.empty()) {
            root = std::move(value);
            return &root;
        }
        Level& level = levels_.back();
        if (level.container->is_array()) {
            level.container->push_back(std::move(value));
            return &level.container->back();
        }
        *level.slot = std::move(value);
        return level.slot;
    }
    template <class T>
    bool Put(T&& value) {
        Place(Json(std::forward<T>(value)));
        return true;
    }
    bool Open(Json&& empty) {
        // Checked before the container is stored, so the path names the value that would have gone
        // too deep. Exactly kMaxJsonNesting open levels are allowed; the next one stops the parse.
        if (levels_.size() >= size_t(kMaxJsonNesting)) {
            fault.path = Path();
            fault.reason = "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
            fault.positional = false;
            return false;
        }
        Json* container = Place(std::move(empty));
        levels_.push_back({container, {}, nullptr});
        return true;
    }
    bool Close() {
        levels_.pop_back();
        return true;
    }
    // Spells out the open levels from the outside in. In {"a":[1,{"b": the list already holds two
    // entries, the second being the open object, so its index is 2 - 1 and the path is a[1].b. In
    // [1,2, the list is innermost and the entry being read is not stored yet, so the path is [2].
    std::string Path() const {
        std::string path;
        for (size_t i = 0; i < levels_.size(); ++i) {
            const Level& level = levels_[i];
            if (level.container->is_object()) {
                // An object whose first key has not been read yet adds nothing to the path.
                if (level.slot) path = JsonFieldReader::Join(path, level.key);
            } else {
                // An outer list already holds the entry being read; the innermost one not yet.
                const size_t count = level.container->size();
                const bool innermost = i + 1 == levels_.size();
                path = JsonFieldReader::Index(path, innermost ? count : count - 1);
            }
        }
        return path;
    }

    std::vector<Level> levels_;
};

std::optional<Json> ParseBounded(std::string_view text, ParseFault& fault) {
    BoundedBuilder builder;
    // The parse is strict by default, so text left over after the document is an error too.
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed) {
        fault = std::move(builder.fault);
        return std::nullopt;
    }
    // A member is not moved implicitly on return; without the move the whole document would be
    // copied.
    return std::move(builder.root);
}

std::string Position(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Decides whether a key can stand bare in a path. Others are quoted by Join, so a key holding a
// dot or a space cannot be mistaken for path syntax.
bool PlainName(std::string_view key) {
    if (key.empty() || key.size() > 48) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

} // namespace

// The limit counts bytes of the input; escapes, quotes and the dots come on top. With a limit of
// 4, "abc" followed by a two-byte letter would be cut inside that letter, so take drops to 3 and
// the result is "abc..." in quotes.
std::string QuoteShort(std::string_view text, size_t limit) {
    size_t take = std::min(text.size(), limit);
    // Never cut inside a UTF-8 sequence: back off over continuation bytes.
    if (take < text.size())
        while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;
    std::string out = "\"";
    for (size_t i = 0; i < take; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    if (take < text.size()) out += "...";
    out += '"';
    return out;
}

JsonFieldReader::JsonFieldReader(std::string_view fileName, Raise raise) : file_(fileName), raise_(raise) {}

// Faults are appended to the caller's list, which is held by address and must live as long as this
// reader.
JsonFieldReader::JsonFieldReader(std::string_view fileName, Raise raise, std::vector<std::string>& faults)
    : file_(fileName), raise_(raise), faults_(&faults) {}

Json JsonFieldReader::Parse(std::string_view text) const {
    ParseFault fault;
    std::optional<Json> parsed = ParseBounded(text, fault);
    if (parsed) return std::move(*parsed);
    // A syntax error is placed by line and column and gets no field path; the other refusals below
    // carry the path and no position.
    if (fault.positional) Fail("", "not valid JSON at " + Position(text, fault.byte) + ": " + fault.reason);
    Fail(fault.path, "not valid JSON: " + fault.reason);
}

// For text whose failure the caller words itself: the fault is dropped and nothing is raised.
std::optional<Json> JsonFieldReader::TryParse(std::string_view text) {
    ParseFault fault;
    return ParseBounded(text, fault);
}

// Never returns, which the callers rely on: they use a value right after checking it, with no
// return of their own. The message reads "file: path: what", or "file: what" for an empty path.
void JsonFieldReader::Fail(const std::string& path, const std::string& what) const {
    const std::string message = file_ + ": " + (path.empty() ? "" : path + ": ") + what;
    raise_(message);
    throw std::runtime_error(message); // a raise that returned: still end the read
}

void JsonFieldReader::Fault(const std::string& path, const std::string& what) const {
    // Without a list this throws. With one, Fault returns and the caller carries on, so code after
    // a Fault call must cope with a value that was not read.
    if (!faults_) Fail(path, what);
    faults_->push_back(file_ + ": " + (path.empty() ? "" : path + ": ") + what);
}

std::string JsonFieldReader::Index(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Join("a", "b") gives a.b, while Join("a", "b c") gives a."b c". An empty path yields the name
// alone, so top-level fields have no leading dot.
std::string JsonFieldReader::Join(const std::string& path, std::string_view key) {
    const std::string name = PlainName(key) ? std::string(key) : QuoteShort(key);
    return path.empty() ? name : path + "." + name;
}

// Null means the key is absent or the value is no object. A field written as null is still found,
// and its reader then refuses it as the wrong type.
const Json* JsonFieldReader::Find(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string JsonFieldReader::Describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return QuoteShort(value.get_ref<const std::string&>());
    case Json::value_t::array:
        return "a list of " + std::to_string(value.size()) + (value.size() == 1 ? " entry" : " entries");
    case Json::value_t::object:
        return "an object";
    case Json::value_t::binary:
        return "binary data";
    default:
        return value.dump(); // a number, a flag or null: short by nature
    }
}

// The parser stores numbers without a minus sign as unsigned, and is_number_integer accepts those
// too, so they are handled first. Compared as unsigned, 18446744073709551615 is above any max;
// converted to int64_t it would turn into -1 and could pass a range starting at -5. A number
// written 3.0 is a floating value and is refused.
std::optional<int64_t> JsonFieldReader::WholeIn(const Json& value, int64_t min, int64_t max) {
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        // A negative max is ruled out before its cast, which would make it a huge unsigned bound.
        if (max < 0 || number > uint64_t(max) || int64_t(number) < min) return std::nullopt;
        return int64_t(number);
    }
    if (!value.is_number_integer()) return std::nullopt;
    const int64_t number = value.get<int64_t>();
    if (number < min || number > max) return std::nullopt;
    return number;
}

std::optional<double> JsonFieldReader::NumberIn(const Json& value, double min, double max) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    // NaN compares false with both bounds, so the range tests alone would let it through. Both
    // ends of the range are allowed.
    if (!std::isfinite(number) || number < min || number > max) return std::nullopt;
    return number;
}

// ---- required fields

void JsonFieldReader::Object(const Json& value, const std::string& path) const {
    if (!value.is_object()) Fail(path, "must be an object, found " + std::string(value.type_name()));
}

void JsonFieldReader::Keys(const Json& object, const std::string& path,
                           std::initializer_list<std::string_view> allowed) const {
    for (const auto& item : object.items()) {
        // The first key outside the allowed set ends the read, with the full set in the message.
        // JsonSection::Known instead goes on through the rest when faults are collected.
        if (std::find(allowed.begin(), allowed.end(), item.key()) != allowed.end()) continue;
        std::string expected;
        for (std::string_view key : allowed) expected += (expected.empty() ? "" : ", ") + std::string(key);
        Fail(Join(path, item.key()), "unknown field (expected " + expected + ")");
    }
}

// The reference points into the given object, so it is valid only while that document lives
// unchanged. A field holding null counts as present.
const Json& JsonFieldReader::Field(const Json& object, const std::string& path, std::string_view key) const {
    const Json* found = Find(object, key);
    if (!found) Fail(Join(path, key), "missing");
    return *found;
}

// The type is checked before the size because size() also works on other kinds: an object would
// report its number of fields. Both bounds are inclusive, so a minimum of 1 refuses an empty list
// with "needs at least 1 entry, found 0".
const Json& JsonFieldReader::List(const Json& object, const std::string& path, std::string_view key,
                                  size_t minimum, size_t maximum) const {
    const Json& list = Field(object, path, key);
    const std::string where = Join(path, key);
    if (!list.is_array()) Fail(where, "must be a list, found " + std::string(list.type_name()));
    if (list.size() < minimum)
        Fail(where, "needs at least " + std::to_string(minimum) + " entr" + (minimum == 1 ? "y" : "ies") +
                        ", found " + std::to_string(list.size()));
    if (list.size() > maximum)
        Fail(where,
             "holds at most " + std::to_string(maximum) + " entries, found " + std::to_string(list.size()));
    return list;
}

int JsonFieldReader::Integer(const Json& object, const std::string& path, std::string_view key, int minimum,
                             int maximum) const {
    const Json& value = Field(object, path, key);
    // Tested apart from the range so that 2.5 is reported as not whole, and not as out of range.
    if (!value.is_number_integer()) Fail(Join(path, key), "must be a whole number, found " + Describe(value));
    const std::optional<int64_t> number = WholeIn(value, minimum, maximum);
    if (!number)
        Fail(Join(path, key), "must be from " + std::to_string(minimum) + " to " + std::to_string(maximum) +
                                  ", found " + Describe(value));
    // The bounds are ints, so a number within them fits the narrower type.
    return int(*number);
}

bool JsonFieldReader::Flag(const Json& object, const std::string& path, std::string_view key) const {
    const Json& value = Field(object, path, key);
    if (!value.is_boolean()) Fail(Join(path, key), "must be true or false, found " + Describe(value));
    return value.get<bool>();
}

std::string JsonFieldReader::Text(const Json& object, const std::string& path, std::string_view key,
                                  size_t maxBytes) const {
    const Json& value = Field(object, path, key);
    if (!value.is_string()) Fail(Join(path, key), "must be a text, found " + Describe(value));
    const std::string& text = value.get_ref<const std::string&>();
    // Empty text is refused here, unlike in JsonSection::Text, which accepts it.
    if (text.empty()) Fail(Join(path, key), "must not be empty");
    if (text.size() > maxBytes)
        Fail(Join(path, key), "holds at most " + std::to_string(maxBytes) + " bytes, found " +
                                  std::to_string(text.size()) + ": " + QuoteShort(text));
    return text;
}

Color JsonFieldReader::Colour(const Json& object, const std::string& path, std::string_view key,
                              bool withAlpha) const {
    const Json& value = Field(object, path, key);
    // A value that is not a string becomes an empty result, so it shares one message with a
    // malformed colour.
    const std::optional<Color> colour =
        value.is_string() ? Color::FromHex(value.get_ref<const std::string&>(), withAlpha) : std::nullopt;
    if (!colour)
        Fail(Join(path, key), withAlpha
                                  ? "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + Describe(value)
                                  : "must be a colour \"#RRGGBB\", found " + Describe(value));
    return *colour;
}

// A null object is accepted and gives a section in which every field is absent.
JsonSection JsonFieldReader::Section(const Json* object, std::string path) const {
    return JsonSection(*this, object, std::move(path));
}

// A missing name is no fault: Find returns null and the section's readers leave their defaults
// alone.
JsonSection JsonFieldReader::Section(const Json& top, std::string_view name) const {
    return JsonSection(*this, Find(top, name), std::string(name));
}

// ---- optional fields

JsonSection::JsonSection(const JsonFieldReader& reader, const Json* object, std::string path)
    : reader_(&reader), object_(object), path_(std::move(path)) {
    if (object_ && !object_->is_object()) {
        // Dropping the object makes later reads see absent fields, so a section of the wrong type
        // is reported once and not again for each field.
        object_ = nullptr;
        reader_->Fault(path_, "expected an object");
    }
}

// Works for an absent field as well: the child is empty but still knows its path.
JsonSection JsonSection::Child(std::string_view field) const {
    return JsonSection(*reader_, Find(field), Path(field));
}

std::string JsonSection::Path(std::string_view field) const {
    return JsonFieldReader::Join(path_, field);
}

void JsonSection::Fault(std::string_view field, std::string_view what) const {
    reader_->Fault(Path(field), std::string(what));
}

const Json* JsonSection::Find(std::string_view field) const {
    return object_ ? JsonFieldReader::Find(*object_, field) : nullptr;
}

void JsonSection::Known(std::initializer_list<std::string_view> fields) const {
    if (!object_) return;
    for (const auto& item : object_->items())
        if (std::find(fields.begin(), fields.end(), item.key()) == fields.end())
            Fault(item.key(), "unknown field");
}

void JsonSection::Flag(std::string_view field, bool& out) const {
    const Json* value = Find(field);
    if (!value) return;
    if (value->is_boolean())
        out = value->get<bool>();
    else
        Fault(field, "expected true or false");
}

void JsonSection::Seconds(std::string_view field, double& out, double max) const {
    Number(field, out, 0.0, max);
}

// Returns true only when low and high were both written. The number 2 gives 2 and 2, and [1, 3]
// gives 1 and 3. [3, 1], [2] or a negative bound is a fault that leaves both as they were.
bool JsonSection::ReadDelay(std::string_view field, double& low, double& high) const {
    const Json* value = Find(field);
    if (!value) return false;
    const auto seconds = [](const Json& v) { return JsonFieldReader::NumberIn(v, 0.0, kMaxSeconds); };
    if (const std::optional<double> fixed = seconds(*value)) {
        low = high = *fixed;
        return true;
    }
    if (value->is_array() && value->size() == 2) {
        const std::optional<double> from = seconds((*value)[0]), to = seconds((*value)[1]);
        if (from && to && *from <= *to) {
            low = *from;
            high = *to;
            return true;
        }
    }
    char what[112];
    std::snprintf(what, sizeof what, "expected seconds (a number from 0 to %g) or a range [min, max]",
                  kMaxSeconds);
    Fault(field, what);
    return false;
}

void JsonSection::Fraction(std::string_view field, float& out) const {
    // Number works in double, so the default is widened first. Going from float to double and back
    // is exact, which keeps an untouched default bit for bit.
    double value = out;
    Number(field, value, 0.0, 1.0);
    out = float(value); // unchanged when absent or faulty
}

void JsonSection::Number(std::string_view field, double& out, double min, double max) const {
    const Json* value = Find(field);
    if (!value) return;
    if (const std::optional<double> number = JsonFieldReader::NumberIn(*value, min, max)) {
        out = *number;
        return;
    }
    char range[96];
    std::snprintf(range, sizeof range, "expected a number from %g to %g", min, max);
    Fault(field, range);
}

void JsonSection::Whole(std::string_view field, int64_t& out, int64_t min, int64_t max) const {
    const Json* value = Find(field);
    if (!value) return;
    // WholeIn takes only integer values, so 2.0 is refused even when 2 is in range.
    if (const std::optional<int64_t> number = JsonFieldReader::WholeIn(*value, min, max)) {
        out = *number;
        return;
    }
    Fault(field, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
}

void JsonSection::Text(std::string_view field, std::string& out, size_t maxBytes) const {
    const Json* value = Find(field);
    if (!value) return;
    // The type test must come first, because get_ref throws on a value that is not a string.
    if (value->is_string() && value->get_ref<const std::string&>().size() <= maxBytes)
        out = value->get<std::string>();
    else
        Fault(field, "expected a text of at most " + std::to_string(maxBytes) + " bytes");
}

void JsonSection::Identifier(std::string_view field, std::string& out, bool (*valid)(std::string_view),
                             std::string_view shape) const {
    const Json* value = Find(field);
    if (!value) return;
    // The length is checked before valid runs, so the callback never sees more than kMaxTextBytes
    // bytes. Failing any of the three tests gives the same message, built from the caller's shape.
    if (value->is_string() && value->get_ref<const std::string&>().size() <= kMaxTextBytes &&
        valid(value->get_ref<const std::string&>()))
        out = value->get<std::string>();
    else
        Fault(field, "expected " + std::string(shape));
}

void JsonSection::IdentifierList(std::string_view field, std::vector<std::string>& out) const {
    const Json* value = Find(field);
    if (!value) return;
    bool ok = value->is_array() && value->size() <= kMaxListEntries;
    // Entries gather here and reach out only when all of them pass, so one bad entry cannot leave
    // a half-read list. An empty list is valid and clears the default.
    std::vector<std::string> list;
    if (ok) {
        for (const Json& item : *value) {
            ok = item.is_string() && !item.get_ref<const std::string&>().empty() &&
                 item.get_ref<const std::string&>().size() <= kMaxTextBytes;
            if (!ok) break;
            list.push_back(item.get<std::string>());
        }
    }
    if (ok)
        out = std::move(list);
    else
        Fault(field, "expected a list of at most " + std::to_string(kMaxListEntries) +
                         " non-empty texts of at most " + std::to_string(kMaxTextBytes) + " bytes");
}

void JsonSection::JsonText(std::string_view field, std::string& out) const {
    const Json* value = Find(field);
    if (!value) return;
    // Stays empty unless an object was found; even an empty object prints as "{}", so emptiness
    // below means refusal.
    std::string compact;
    if (value->is_object()) {
        compact = value->dump(); // nesting is bounded by the parse
    } else if (value->is_string()) {
        // The text is parsed and printed again, so both forms end up alike: an object and a text
        // holding { "a": 1 } each give {"a":1}. A text holding [1] parses but is no object, and is
        // refused. The size limit applies to the compact form, not to what was written.
        const std::optional<Json> parsed = JsonFieldReader::TryParse(value->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) compact = parsed->dump();
    }
    if (!compact.empty() && compact.size() <= kMaxJsonTextBytes) {
        out = std::move(compact);
        return;
    }
    Fault(field, "expected a JSON object (or a text holding one) of at most " +
                     std::to_string(kMaxJsonTextBytes) + " bytes");
}

void JsonSection::TextMap(std::string_view field, std::map<std::string, std::string, std::less<>>& out,
                          size_t maxEntries, size_t maxValueBytes) const {
    const Json* value = Find(field);
    if (!value) return;
    // Checked on the whole object first, so one with too many entries is refused before any text
    // is copied.
    if (!value->is_object() || value->size() > maxEntries) {
        Fault(field, "expected an object of at most " + std::to_string(maxEntries) + " texts");
        return;
    }
    std::map<std::string, std::string, std::less<>> texts;
    const std::string path = Path(field);
    for (const auto& item : value->items()) {
        const Json& text = item.value();
        if (!text.is_string() || text.get_ref<const std::string&>().size() > maxValueBytes ||
            item.key().size() > kMaxTextBytes) {
            // The path names the entry itself, such as names.en for key en in field names.
            reader_->Fault(JsonFieldReader::Join(path, item.key()),
                           "expected a text of at most " + std::to_string(maxValueBytes) + " bytes");
            // Stops at the first bad entry and leaves out untouched, even when faults are being
            // collected.
            return;
        }
        texts.emplace(item.key(), text.get<std::string>());
    }
    // Replaces the whole map and does not merge: entries the caller had before are gone, and an
    // empty object leaves it empty.
    out = std::move(texts);
}

} // namespace rf
