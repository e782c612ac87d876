#pragma once
// A run's input as plain text, so a run can be reproduced from a bug report:
//
//   seed 5                      first line: the seed of every random draw
//   scene 0                     optional: the run began on the loading screen (scene 0), as
//                               every run does now; without it, straight on the game scene
//                               (scene 1), as runs recorded before the loading screen did
//   pref int Level 3            optional: a stored preference the run started with
//   services --consent obtained optional, once: the advert and consent flags of the run
//   12 down 270 528             a press in frame 12, in pixels of a 540 x 960 screen
//   13 up 270 528               a release (origin at the bottom left)
//   13 dt 0.0171                optional: frame 13 took 0.0171 s (otherwise 1/60 s)
//   400 end                     optional: the run lasted 400 frames
//
// Frames count from 1, the first frame of the run, loading screen included; the events of one
// frame apply in file order. Blank lines and lines
// starting with '#' are skipped. Without an end line the run lasts up to the last frame named.
//
// A recording may come from anywhere, so what it may ask for is bounded: frames up to
// kMaxFrames (as --frames), frame lengths up to kMaxFrameSeconds, positions within kMaxPixels of
// the origin, preferences within the store's own bounds, files of at most kMaxFileBytes.
#include "content/Scenes.hpp"
#include "platform/core/Math.hpp"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A line the reader refuses; what() reads "NAME:LINE: reason".
struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct InputRecording {
    // The screen recordings are written in; positions scale to the screen they replay on.
    static constexpr float kWidth = 540.0f, kHeight = 960.0f;
    static constexpr long kMaxFrames = 10'000'000;
    static constexpr double kMaxFrameSeconds = 86400.0; // a day: a machine asleep mid-run
    static constexpr double kMaxPixels = 100000.0;
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;

    enum class Kind : unsigned char { Down, Up, FrameTime };
    struct Line {
        long frame;
        Kind kind;
        rf::Vec2 position; // Down and Up
        double seconds;    // FrameTime
    };
    struct Pref {
        std::string type; // "int", "float" or "string", as the preference store names them
        std::string key;
        std::string value;
    };

    uint64_t seed = 0;
    int scene = content::kGameSceneIndex; // the scene the run began on
    std::vector<Pref> prefs;
    std::vector<std::string> services; // command-line service flags and their values
    std::vector<Line> lines;           // in file order; frames never decrease
    long frames = 0;                   // how many frames the run lasts

    // Throws RecordingError naming the line; name is used in the messages.
    static InputRecording Parse(std::string_view text, const std::string& name);
    static InputRecording Parse(std::istream& in, const std::string& name);
    static InputRecording Read(const std::filesystem::path& file);
};

// Preference values are written on one line: backslashes and line breaks are escaped.
std::string EscapePrefValue(const std::string& value);

} // namespace app
