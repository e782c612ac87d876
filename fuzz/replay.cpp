// A recording for --replay from any bytes: a run within the bounds, or a RecordingError naming
// the line in one short line; nothing else.
#include "FuzzChecks.hpp"
#include "app/InputRecording.hpp"
#include "platform/core/Prefs.hpp"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const app::InputRecording recording = app::InputRecording::Parse(text, "run.replay");
        fuzz::Require(recording.frames >= 0 && recording.frames <= app::InputRecording::kMaxFrames, "frames");
        // Holds the previous line's frame, so order is checked pair by pair. Equal frames pass: 3,
        // 3, 7 is accepted, while 3 then 2 stops the run. With zero frames no line can pass, since
        // its frame would have to be at least 1 and at most 0.
        long last = 0;
        for (const app::InputRecording::Line& line : recording.lines) {
            fuzz::Require(line.frame >= last && line.frame >= 1 && line.frame <= recording.frames,
                          "frame order");
            last = line.frame;
            fuzz::Require(std::fabs(line.position.x) <= app::InputRecording::kMaxPixels &&
                              std::fabs(line.position.y) <= app::InputRecording::kMaxPixels,
                          "positions");
            // Written as a range that must hold, not as limits that must not be crossed, so a NaN
            // fails here as it does for the positions above.
            fuzz::Require(line.seconds >= 0 && line.seconds <= app::InputRecording::kMaxFrameSeconds,
                          "frame time");
        }
        fuzz::Require(recording.prefs.size() <= rf::PrefsStore::kMaxEntries, "prefs");
        for (const app::InputRecording::Pref& pref : recording.prefs)
            fuzz::Require(pref.key.size() <= rf::PrefsStore::kMaxKeyBytes &&
                              pref.value.size() <= rf::PrefsStore::kMaxTextBytes,
                          "pref sizes");
    } catch (const app::RecordingError& error) {
        // No other exception type is caught, so anything else the parser throws leaves this
        // function and ends the run as a finding.
        fuzz::RequireShortMessage(error.what());
    }
    return 0;
}
