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
    // Each pair of digits is divided by 255, so 80 gives 128 / 255 and 40 gives 64 / 255. Without
    // alpha digits the colour is opaque. The refused texts have a wrong number of digits, no
    // leading `#`, or a character that is not a hex digit.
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
    // The explicit length of 9 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "one". The `\r\n` would expose any newline translation.
    const std::string bytes("one\0two\r\n", 9);
    rf::test::WriteFile(dir / "data.bin", bytes);
    EXPECT_EQ(rf::ReadWholeFile(dir / "data.bin"), bytes);

    std::string reason;
    EXPECT_EQ(rf::ReadWholeFile(dir / "missing.json", &reason), std::nullopt);
    // `rfind` with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the reason open.
    EXPECT_EQ(reason.rfind("could not open it: ", 0), 0u) << reason;
    EXPECT_EQ(rf::ReadWholeFile(dir.Path(), &reason), std::nullopt) << "a folder is not a file";
    EXPECT_EQ(reason.rfind("could not read it: ", 0), 0u) << reason;
}

// A type of its own lets `Fault` catch just what the reader raises; any other exception passes
// through and fails the test.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Fault(const std::function<void()>& read) {
    try {
        read();
    } catch (const FieldError& error) {
        return error.what();
    }
    // A read that should have failed but did not yields this text, which then differs from the
    // expected message.
    return "(no fault)";
}

TEST(JsonFields, RequiredFieldsQuoteWhatTheyFoundAndOptionalOnesNever) {
    const rf::JsonFieldReader read("data.json", &rf::JsonFieldReader::RaiseAs<FieldError>);
    const auto doc = read.Parse(R"({"a": {"n": "seven", "key": 12, "t": "x"}})");
    // This refers into `doc`, which must outlive it and the section made from it.
    const auto& a = doc["a"];
    EXPECT_EQ(Fault([&] { read.Integer(a, "a", "n"); }),
              "data.json: a.n: must be a whole number, found \"seven\"");
    EXPECT_EQ(Fault([&] { read.Field(a, "a", "gone"); }), "data.json: a.gone: missing");
    const rf::JsonSection section = read.Section(&a, "a");
    std::string text = "kept";
    // The field holds 12, yet the message says only what was expected. The required field above
    // quotes the value it found.
    EXPECT_EQ(Fault([&] { section.Text("key", text); }),
              "data.json: a.key: expected a text of at most 256 bytes");
    section.Text("absent", text);
    EXPECT_EQ(text, "kept") << "an absent optional field keeps its value";
    EXPECT_EQ(Fault([&] { section.Known({"n", "t"}); }), "data.json: a.key: unknown field");

    // The comma before the closing brace is the error. The brace follows one space on the second
    // line, hence column 2.
    EXPECT_EQ(Fault([&] {
                  read.Parse("{\"secret\": \"KEY\",\n }");
              }).rfind("data.json: not valid JSON at line 2, column 2: ", 0),
              0u);
    EXPECT_EQ(Fault([&] { read.Parse("{\"secret\": \"KEY\",\n }"); }).find("KEY"), std::string::npos);
}

// Given a list, the reader adds each fault to it and returns instead of throwing, so one pass can
// report several.
TEST(JsonFields, AFieldReaderThatRecordsGoesOnPastEachFault) {
    std::vector<std::string> faults;
    const rf::JsonFieldReader read("s.json", &rf::JsonFieldReader::RaiseAs<FieldError>, faults);
    const auto doc = read.Parse(R"({"s": {"on": 3, "wait": [2, 1], "n": 0.5, "id": "LEAKED", "extra": 1}})");
    const rf::JsonSection section = read.Section(doc, "s");
    bool on = true;
    double n = 0;
    struct {
        double min = 0, max = 0;
    } wait;
    // Faults are recorded in the order of the calls, so this one puts the unknown field first in
    // the expected list. Naming `id` here accepts it without reading it, and its value must appear
    // in no message.
    section.Known({"on", "wait", "n", "id"});
    section.Flag("on", on);
    // The range [2, 1] is refused because its minimum exceeds its maximum, and `wait` keeps its
    // zeros.
    section.Delay("wait", wait);
    section.Number("n", n, 0, 1);
    EXPECT_TRUE(on);
    EXPECT_EQ(wait.max, 0.0);
    EXPECT_EQ(n, 0.5) << "the good field after the faulty ones applies";
    const std::vector<std::string> expected = {
        "s.json: s.extra: unknown field", "s.json: s.on: expected true or false",
        "s.json: s.wait: expected seconds (a number from 0 to 600) or a range [min, max]"};
    EXPECT_EQ(faults, expected);
}

// Outside files can hold anything: every refusal names the file and the field, stays short,
// quotes no more than a prefix, and no value runs the reader out of stack or wraps round.
TEST(JsonFields, HostileValuesAreRefusedWithShortMessagesNamingTheField) {
    const std::string huge(1'000'000, 'G');
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    struct Case {
        std::string text;
        std::string message; // the start of the message
    };
    // 18446744073709551608 is 2^64 - 8, which would turn into -8 if it wrapped to a signed 64-bit
    // value, and 2147483648 is one above the largest 32-bit `int`. The value 1e400 exceeds the
    // largest double, about 1.8e308. The deeply nested case must be refused with a short path, not
    // one that lists every level.
    const Case cases[] = {
        {R"({"f": )" + deep + "}", "data.json: f[0][0]"},
        {R"({"f": {"n": 1e400}})", "data.json: f.n: not valid JSON: a number beyond the range of a double"},
        {R"({"f": [1, 2, -1e400]})",
         "data.json: f[2]: not valid JSON: a number beyond the range of a double"},
        {R"({"f": {"n": 18446744073709551608}})",
         "data.json: f.n: must be from -2147483648 to 2147483647, found 18446744073709551608"},
        {R"({"f": {"n": 2147483648}})",
         "data.json: f.n: must be from -2147483648 to 2147483647, found 2147483648"},
        {R"({"f": {"n": ")" + huge + R"("}})", "data.json: f.n: must be a whole number, found \"GGGGGGGG"},
        {R"({"f": {"n": [1]}})", "data.json: f.n: must be a whole number, found a list of 1 entry"},
        {"{\"f\": {\"n\": \"a\\u0000b\"}}", "data.json: f.n: must be a whole number, found \"a\\x00b\""},
        {R"({"f": {")" + huge + R"(": 1}})", "data.json: f.n: missing"},
    };
    const rf::JsonFieldReader read("data.json", &rf::JsonFieldReader::RaiseAs<FieldError>);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Parsing and reading share one call because some cases fail in `Parse` and others only in
        // `Integer`.
        const std::string message = Fault([&] {
            const auto doc = read.Parse(c.text);
            read.Integer(read.Field(doc, "", "f"), "f", "n");
        });
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message.substr(0, 200);
        EXPECT_LT(message.size(), 200u);
        // The zero byte from the JSON escape must appear as the visible text `\x00`, never raw.
        EXPECT_EQ(message.find('\0'), std::string::npos);
    }
    // The last character takes bytes 41 and 42, so a limit of 41 falls inside it and the cut moves
    // back to 40.
    EXPECT_EQ(rf::QuoteShort(std::string(40, 'x') + "\xC3\xA9", 41), "\"" + std::string(40, 'x') + "...\"")
        << "a cut never splits a character";
}

} // namespace
