/*
 * Reads recording text back into an InputRecording and refuses it at the first line that breaks a
 * rule. The other entry points end in Parse on a string view, which cuts the text at line ends and
 * feeds the lines to one Reader. The Reader is a small state machine: the seed comes first, then
 * header lines, then frame lines whose numbers never fall, then perhaps an end line. Faults throw,
 * so a caller gets a whole recording or an exception, never a partial result. EscapePrefValue is
 * the writing half of Unescape.
 */
#include "app/InputRecording.hpp"

#include "app/CommandLine.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/JsonFieldReader.hpp"
#include "platform/core/Prefs.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace app {
namespace {

// The words are views into line, so they live only as long as its text; Pref also relies on this
// to find where a key ends. No word is ever empty.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be used up: "12x" fails, as do a leading plus and a number too large for T.
// For the unsigned seed a minus sign fails too.
template <class T>
bool WholeNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// strtod, not from_chars: the web toolchain's library has no floating-point from_chars.
bool RealNumber(std::string_view text, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // isfinite refuses "nan" and "inf", which strtod accepts, and 1e999, which overflows to
    // infinity.
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value);
}

// Undoes EscapePrefValue. Pairs are taken from the left, so an escaped backslash followed by n
// gives a backslash and an n, not a line break. A lone backslash at the end stays, and an unknown
// pair loses only its backslash.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A word of a line as a message shows it: a short prefix, control characters escaped.
std::string Shown(std::string_view word) {
    const std::string quoted = rf::QuoteShort(word, 40);
    return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

class Reader {
public:
    explicit Reader(const std::string& name) : name_(name) {}

    void Take(std::string_view text) {
        // Blank and comment lines count too, so messages give the line number an editor shows.
        ++number_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1); // files written on Windows
        const std::vector<std::string_view> words = Words(text);
        if (words.empty() || words[0].front() == '#') return;
        if (!seenSeed_) return Seed(words);
        if (ended_) Fail("nothing may follow the end line");
        if (words[0] == "seed") Fail("a second seed line");
        if (words[0] == "pref") return Pref(text, words);
        if (words[0] == "services") return Services(words);
        if (words[0] == "scene") return Scene(words);
        Frame(words);
    }

    InputRecording Finish() {
        if (!seenSeed_) {
            number_ = std::max(number_, 1);
            Fail("the first line must be 'seed S'");
        }
        // Without an end line frames is still 0 and the last frame named decides; with one, both
        // are equal.
        recording_.frames = std::max(recording_.frames, lastFrame_);
        return std::move(recording_);
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw RecordingError(name_ + ":" + std::to_string(number_) + ": " + reason);
    }

    void Seed(const std::vector<std::string_view>& words) {
        if (words[0] != "seed") Fail("the first line must be 'seed S'");
        if (words.size() != 2 || !WholeNumber(words[1], recording_.seed))
            Fail("'seed' needs one whole number of at least 0");
        seenSeed_ = true;
    }

    void Scene(const std::vector<std::string_view>& words) {
        // Frame numbers start at 1, so a lastFrame_ above 0 means a frame line has been read. The
        // other header lines test the same thing.
        if (lastFrame_ > 0) Fail("the scene line comes before the first frame");
        if (seenScene_) Fail("a second scene line");
        int scene = -1;
        if (words.size() != 2 || !WholeNumber(words[1], scene) ||
            (scene != content::kLoadingSceneIndex && scene != content::kGameSceneIndex))
            Fail("'scene' needs 0 (the loading screen) or 1 (the game scene)");
        recording_.scene = scene;
        seenScene_ = true;
    }

    void Pref(std::string_view text, const std::vector<std::string_view>& words) {
        if (lastFrame_ > 0) Fail("pref lines come before the first frame");
        // Three words are enough here because a string value may be empty; int and float ask for
        // exactly four below.
        if (words.size() < 3) Fail("'pref' needs TYPE KEY VALUE");
        if (recording_.prefs.size() >= rf::PrefsStore::kMaxEntries)
            Fail("more than " + std::to_string(rf::PrefsStore::kMaxEntries) + " pref lines");
        const std::string_view type = words[1], key = words[2];
        if (key.size() > rf::PrefsStore::kMaxKeyBytes)
            Fail("a preference key is at most " + std::to_string(rf::PrefsStore::kMaxKeyBytes) + " bytes");
        // A text value is the rest of the line after the key and one space.
        const size_t keyEnd = size_t(key.data() + key.size() - text.data());
        const std::string_view rest = keyEnd < text.size() ? text.substr(keyEnd + 1) : std::string_view();
        if (type == "int") {
            int value = 0;
            if (words.size() != 4 || !WholeNumber(words[3], value))
                Fail("an int preference needs a whole number");
        } else if (type == "float") {
            double value = 0;
            if (words.size() != 4 || !RealNumber(words[3], value)) Fail("a float preference needs a number");
        } else if (type != "string") {
            Fail("unknown preference type " + Shown(type) + " (int, float or string)");
        }
        std::string value = type == "string" ? Unescape(rest) : std::string(words[3]);
        // Measured after unescaping, since the escaped form in the file can be longer than the
        // text it stands for.
        if (value.size() > rf::PrefsStore::kMaxTextBytes)
            Fail("a preference text is at most " + std::to_string(rf::PrefsStore::kMaxTextBytes) + " bytes");
        recording_.prefs.push_back({std::string(type), std::string(key), std::move(value)});
    }

    void Services(const std::vector<std::string_view>& words) {
        if (lastFrame_ > 0) Fail("the services line comes before the first frame");
        if (seenServices_) Fail("a second services line");
        seenServices_ = true;
        std::vector<std::string> flags(words.begin() + 1, words.end());
        try {
            // Filled only to find faults; the recording keeps the flags as words. Passing the
            // error through Fail adds the file name and line number.
            rf::ServiceOverrides check;
            ParseServiceFlags(flags, check);
        } catch (const UsageError& error) {
            Fail(error.what());
        }
        recording_.services = std::move(flags);
    }

    void Frame(const std::vector<std::string_view>& words) {
        long frame = 0;
        if (!WholeNumber(words[0], frame) || frame < 1 || frame > InputRecording::kMaxFrames)
            Fail(Shown(words[0]) + " is not a frame number (a whole number from 1 to " +
                 std::to_string(InputRecording::kMaxFrames) + "), 'scene', 'pref' or 'services'");
        if (frame < lastFrame_)
            Fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame_) +
                 ": frames never go back");
        // One flag covers the whole file because frames never go back: 13 dt, 13 up, 13 dt fails,
        // while 14 dt starts afresh.
        if (frame != lastFrame_) frameTimed_ = false;
        lastFrame_ = frame;
        const std::string_view what = words.size() > 1 ? words[1] : std::string_view();
        InputRecording::Line line{frame, InputRecording::Kind::Down, {0, 0}, 0.0};
        if (what == "down" || what == "up") {
            double x = 0, y = 0;
            if (words.size() != 4 || !RealNumber(words[2], x) || !RealNumber(words[3], y) ||
                std::fabs(x) > InputRecording::kMaxPixels || std::fabs(y) > InputRecording::kMaxPixels)
                Fail(Shown(what) + " needs a position X Y in pixels (each within " +
                     std::to_string(int(InputRecording::kMaxPixels)) + " of 0)");
            line.kind = what == "down" ? InputRecording::Kind::Down : InputRecording::Kind::Up;
            line.position = {float(x), float(y)};
        } else if (what == "dt") {
            if (words.size() != 3 || !RealNumber(words[2], line.seconds) || line.seconds < 0 ||
                line.seconds > InputRecording::kMaxFrameSeconds)
                Fail("'dt' needs the frame's length in seconds (from 0 to " +
                     std::to_string(int(InputRecording::kMaxFrameSeconds)) + ")");
            if (frameTimed_) Fail("a second dt line for frame " + std::to_string(frame));
            frameTimed_ = true;
            line.kind = InputRecording::Kind::FrameTime;
        } else if (what == "end") {
            if (words.size() != 2) Fail("'end' takes nothing after it");
            ended_ = true;
            // The end frame has already passed the order check, so it cannot cut off an earlier
            // event; the return keeps it out of lines.
            recording_.frames = frame;
            return;
        } else {
            Fail(what.empty() ? "a frame number needs an event after it (down, up, dt or end)"
                              : "unknown event " + Shown(what) + " (down, up, dt or end)");
        }
        recording_.lines.push_back(line);
    }

    // Only a reference: the name must outlive the Reader, as it does within Parse.
    const std::string& name_;
    InputRecording recording_;
    int number_ = 0;
    long lastFrame_ = 0;
    bool seenSeed_ = false, seenScene_ = false, ended_ = false, frameTimed_ = false, seenServices_ = false;
};

} // namespace

InputRecording InputRecording::Parse(std::string_view text, const std::string& name) {
    Reader reader(name);
    while (!text.empty()) {
        // The last line may lack a line end: find then gives npos, substr takes the rest and the
        // text becomes empty. A final line end adds no extra line.
        const size_t end = text.find('\n');
        reader.Take(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return reader.Finish();
}

InputRecording InputRecording::Parse(std::istream& in, const std::string& name) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(text, name);
}

InputRecording InputRecording::Read(const std::filesystem::path& file) {
    std::string reason;
    const std::optional<std::string> text = rf::ReadWholeFile(file, &reason, kMaxFileBytes);
    if (!text) throw RecordingError(file.string() + ": " + reason);
    return Parse(*text, file.string());
}

// The reader splits at line feeds and drops a trailing carriage return, so a raw one could break
// the line or be lost. Escaping the backslash itself lets a value that already holds a backslash
// and an n come back unchanged.
std::string EscapePrefValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

} // namespace app
