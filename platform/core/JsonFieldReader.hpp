#pragma once
// Reading JSON files field by field, the one way the data catalogues and the settings files are
// read: every broken rule becomes an Error whose message names the file and the field
// ("stacks.json: families[1].easy[0].rings[2].kinds: ...").
//
// Fields come in two kinds. Required fields of authored data: a fault says what the field must
// be and quotes what was found. Optional fields of settings files, where any field may be left
// out and then keeps its value: a fault says what was expected and never quotes the value, as
// settings hold keys that must not reach a log line.
#include "platform/core/Math.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace rf {

template <class Error>
class JsonFieldReader {
public:
    using Json = nlohmann::json;

    explicit JsonFieldReader(std::string_view fileName) : file_(fileName) {}

    // Authored data: a fault carries the parser's own words.
    Json Parse(std::string_view text) const {
        try {
            return Json::parse(text.begin(), text.end());
        } catch (const Json::parse_error& error) {
            throw Error(file_ + ": not valid JSON: " + error.what());
        }
    }
    // Settings: only the position, as the parser's message quotes the text it read.
    Json ParseWithoutQuoting(std::string_view text) const {
        try {
            return Json::parse(text.begin(), text.end());
        } catch (const Json::parse_error& error) {
            throw Error(file_ + ": not valid JSON at " + Position(text, error.byte));
        }
    }

    [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
        throw Error(file_ + ": " + (path.empty() ? "" : path + ": ") + what);
    }

    static std::string Index(const std::string& path, size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }
    static std::string Join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    static const Json* Find(const Json& object, std::string_view key) {
        const auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    }

    // ---- required fields

    void Object(const Json& value, const std::string& path) const {
        if (!value.is_object()) Fail(path, "must be an object, found " + std::string(value.type_name()));
    }

    // Unknown fields are most often misspelt ones: refuse them rather than drop them.
    void Keys(const Json& object, const std::string& path,
              std::initializer_list<std::string_view> allowed) const {
        for (const auto& item : object.items()) {
            if (std::find(allowed.begin(), allowed.end(), item.key()) != allowed.end()) continue;
            std::string expected;
            for (std::string_view key : allowed)
                expected += (expected.empty() ? "" : ", ") + std::string(key);
            Fail(Join(path, item.key()), "unknown field (expected " + expected + ")");
        }
    }

    const Json& Field(const Json& object, const std::string& path, std::string_view key) const {
        const Json* found = Find(object, key);
        if (!found) Fail(Join(path, key), "missing");
        return *found;
    }

    int Integer(const Json& object, const std::string& path, std::string_view key) const {
        const Json& value = Field(object, path, key);
        if (!value.is_number_integer())
            Fail(Join(path, key), "must be a whole number, found " + value.dump());
        const auto number = value.template get<int64_t>();
        if (number < INT32_MIN || number > INT32_MAX)
            Fail(Join(path, key), "is out of range: " + value.dump());
        return int(number);
    }

    bool Flag(const Json& object, const std::string& path, std::string_view key) const {
        const Json& value = Field(object, path, key);
        if (!value.is_boolean()) Fail(Join(path, key), "must be true or false, found " + value.dump());
        return value.template get<bool>();
    }

    std::string Text(const Json& object, const std::string& path, std::string_view key) const {
        const Json& value = Field(object, path, key);
        if (!value.is_string()) Fail(Join(path, key), "must be a text, found " + value.dump());
        std::string text = value.template get<std::string>();
        if (text.empty()) Fail(Join(path, key), "must not be empty");
        return text;
    }

    // "#RRGGBB", or also "#RRGGBBAA" where the data may carry an alpha.
    Color Colour(const Json& object, const std::string& path, std::string_view key, bool withAlpha) const {
        const Json& value = Field(object, path, key);
        const std::optional<Color> colour =
            value.is_string() ? Color::FromHex(value.template get_ref<const std::string&>(), withAlpha)
                              : std::nullopt;
        if (!colour)
            Fail(Join(path, key), withAlpha
                                      ? "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + value.dump()
                                      : "must be a colour \"#RRGGBB\", found " + value.dump());
        return *colour;
    }

    // ---- optional fields (settings)

    // An object whose fields must all be known ones.
    void Section(const Json& object, const std::string& path,
                 std::initializer_list<std::string_view> known) const {
        if (!object.is_object()) Fail(path, "expected an object");
        for (const auto& item : object.items())
            if (std::find(known.begin(), known.end(), item.key()) == known.end())
                Fail(Join(path, item.key()), "unknown field");
    }

    void OptionalText(const Json& object, const std::string& path, std::string_view key,
                      std::string& out) const {
        if (const Json* value = Find(object, key)) {
            if (!value->is_string()) Fail(Join(path, key), "expected a text");
            out = value->template get<std::string>();
        }
    }
    void OptionalFlag(const Json& object, const std::string& path, std::string_view key, bool& out) const {
        if (const Json* value = Find(object, key)) {
            if (!value->is_boolean()) Fail(Join(path, key), "expected true or false");
            out = value->template get<bool>();
        }
    }
    void OptionalSeconds(const Json& object, const std::string& path, std::string_view key,
                         double& out) const {
        if (const Json* value = Find(object, key)) {
            if (!value->is_number()) Fail(Join(path, key), "expected a number of seconds");
            const double seconds = value->template get<double>();
            if (!(seconds >= 0.0)) Fail(Join(path, key), "must not be negative");
            out = seconds;
        }
    }
    // One of a few names (the names are the game's words, never a secret, so a wrong one is
    // quoted).
    template <class E, size_t N>
    void OptionalChoice(const Json& object, const std::string& path, std::string_view key,
                        const std::array<std::pair<E, std::string_view>, N>& names, E& out) const {
        const Json* value = Find(object, key);
        if (!value) return;
        if (!value->is_string()) Fail(Join(path, key), "expected a text");
        const std::string& text = value->template get_ref<const std::string&>();
        for (const auto& [choice, name] : names) {
            if (name == text) {
                out = choice;
                return;
            }
        }
        std::string allowed;
        for (const auto& entry : names) allowed += (allowed.empty() ? "" : ", ") + std::string(entry.second);
        Fail(Join(path, key), "unknown value \"" + text + "\" (one of " + allowed + ")");
    }

private:
    static std::string Position(std::string_view text, size_t byte) {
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

    std::string file_;
};

} // namespace rf
