// Reading data: whole files, written colours, and fields of JSON files.
#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "support/TempDir.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

using rf::Color;

TEST(Colours, HexIsReadWithOrWithoutAlphaAndAnythingElseIsRefused) {
    struct Case {
        const char* text;
        bool allowAlpha;
        std::optional<Color> expected;
    };
    const Case cases[] = {
        {"#FF8000", false, Color{1, 128 / 255.0f, 0, 1}},
        {"#ff800040", true, Color{1, 128 / 255.0f, 0, 64 / 255.0f}},
        {"#ff800040", false, std::nullopt}, // alpha where the data may not carry one
        {"#FF80", true, std::nullopt},
        {"FF8000", false, std::nullopt},
        {"#FF80G0", false, std::nullopt},
        {"#", true, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Color::FromHex(c.text, c.allowAlpha), c.expected);
    }
}

TEST(Files, AWholeFileIsReadByteForByteOrTheReasonIsGiven) {
    rf::test::TempDir dir;
    const std::string bytes("one\0two\r\n", 9);
    rf::test::WriteFile(dir / "data.bin", bytes);
    EXPECT_EQ(rf::ReadWholeFile(dir / "data.bin"), bytes);

    std::string reason;
    EXPECT_EQ(rf::ReadWholeFile(dir / "missing.json", &reason), std::nullopt);
    EXPECT_EQ(reason.rfind("could not open it: ", 0), 0u) << reason;
    EXPECT_EQ(rf::ReadWholeFile(dir.Path(), &reason), std::nullopt) << "a folder is not a file";
    EXPECT_EQ(reason.rfind("could not read it: ", 0), 0u) << reason;
}

struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Fault(const std::function<void()>& read) {
    try {
        read();
    } catch (const FieldError& error) {
        return error.what();
    }
    return "(no fault)";
}

TEST(JsonFields, RequiredFieldsQuoteWhatTheyFoundAndOptionalOnesNever) {
    const rf::JsonFieldReader<FieldError> read("data.json");
    const auto doc = read.Parse(R"({"a": {"n": "seven", "key": 12, "t": "x"}})");
    const auto& a = doc["a"];
    EXPECT_EQ(Fault([&] { read.Integer(a, "a", "n"); }),
              "data.json: a.n: must be a whole number, found \"seven\"");
    EXPECT_EQ(Fault([&] { read.Field(a, "a", "gone"); }), "data.json: a.gone: missing");
    std::string text = "kept";
    EXPECT_EQ(Fault([&] { read.OptionalText(a, "a", "key", text); }), "data.json: a.key: expected a text");
    read.OptionalText(a, "a", "absent", text);
    EXPECT_EQ(text, "kept") << "an absent optional field keeps its value";
    EXPECT_EQ(Fault([&] { read.Section(a, "a", {"n", "t"}); }), "data.json: a.key: unknown field");

    EXPECT_EQ(Fault([&] { read.ParseWithoutQuoting("{\"secret\": \"KEY\",\n }"); }),
              "data.json: not valid JSON at line 2, column 2");
    EXPECT_EQ(Fault([&] { read.Parse("[1,"); }).rfind("data.json: not valid JSON: ", 0), 0u);
}

} // namespace
