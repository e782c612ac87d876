/*
 * Gives a derived reader the checks it needs while it walks a parsed document, passing along a
 * text path that Index and Join extend at each step down. The typed getters look the value up
 * through Field, test its JSON type and only then convert it, so a wrong type is reported with its
 * path. Each refusal ends in Fail, which throws, so the code after a check can rely on it. The
 * file name is the only state.
 */
#pragma once
// Reading authored JSON data files field by field: every broken rule becomes an Error whose
// message names the file and the field ("stacks.json: families[1].easy[0].rings[2].kinds: ...").
#include "platform/core/Math.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace game {

// Error must be constructible from a std::string, since Fail throws it with the finished message.
template <class Error>
class JsonFieldReader {
public:
    using Json = nlohmann::json;

    explicit JsonFieldReader(std::string_view fileName) : file_(fileName) {}

protected:
    // An empty path means the document's root, and the message then goes straight from the file
    // name to the reason.
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
        throw Error(file_ + ": " + (path.empty() ? "" : path + ": ") + what);
    }

    static std::string Index(const std::string& path, size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }
    static std::string Join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    // Call this before Keys or Field: on a value that is not an object, Field would only report
    // the key as missing.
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

    // The reference points into the given object, so it is valid only as long as that object is
    // alive and unchanged.
    const Json& Field(const Json& object, const std::string& path, std::string_view key) const {
        const auto found = object.find(key);
        if (found == object.end()) Fail(Join(path, key), "missing");
        return *found;
    }

    int Integer(const Json& object, const std::string& path, std::string_view key) const {
        const Json& value = Field(object, path, key);
        // The test is on the stored type, so 3.0 is refused although its value is whole.
        if (!value.is_number_integer())
            Fail(Join(path, key), "must be a whole number, found " + value.dump());
        // Read as 64 bits so that 3000000000 reaches the range test intact instead of being cut to
        // an int first.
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
    rf::Color Colour(const Json& object, const std::string& path, std::string_view key,
                     bool withAlpha) const {
        const Json& value = Field(object, path, key);
        const std::string text = value.is_string() ? value.template get<std::string>() : value.dump();
        // The size test comes first because begin() + 1 would pass the end of an empty text.
        const bool hexDigits = text.size() > 1 && std::all_of(text.begin() + 1, text.end(), [](char c) {
                                   return std::isxdigit(static_cast<unsigned char>(c));
                               });
        const bool rightLength = text.size() == 7 || (withAlpha && text.size() == 9);
        if (!value.is_string() || text[0] != '#' || !rightLength || !hexDigits)
            Fail(Join(path, key), withAlpha
                                      ? "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + value.dump()
                                      : "must be a colour \"#RRGGBB\", found " + value.dump());
        // Channel i starts at character 1 + 2 * i: in "#FF8000" channel 1 reads "80", which is 128
        // / 255, about 0.5.
        auto channel = [&](size_t i) {
            return float(std::stoi(text.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f;
        };
        // Nine characters get this far only when withAlpha is set; the short form is opaque.
        return rf::Color{channel(0), channel(1), channel(2), text.size() == 9 ? channel(3) : 1.0f};
    }

private:
    std::string file_;
};

} // namespace game
