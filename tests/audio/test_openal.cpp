// The OpenAL backend on this machine's real output: silent without a device, and real samples
// through OpenAL Soft's wave-file driver.
#include "AudioTestSupport.hpp"
#include "platform/audio/OpenALBackend.hpp"
#include "platform/audio/Synth.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Log.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace rf;
namespace fs = std::filesystem;

namespace {

// OpenAL Soft reads its configuration once, at its first call in the process, so the wave
// driver is chosen here before any test runs.
struct WaveDriver {
    // The process id keeps test runs going on at the same time out of each other's folder. This
    // member must stay above `wav`, whose initialiser uses it.
    fs::path folder = fs::temp_directory_path() / ("ringfall-openal-" + std::to_string(::getpid()));
    fs::path wav = folder / "out.wav";

    WaveDriver() {
        fs::create_directories(folder);
        const fs::path conf = folder / "alsoft.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the variable that points to it is set.
        std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    ~WaveDriver() {
        // The overload taking an error code does not throw on a file system error, so a failed
        // clean-up cannot end the process from this destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};
const WaveDriver waveDriver;

struct Wav {
    int channels = 0;
    int rate = 0;
    std::vector<float> left; // the first channel, -1..1
};

// Copying the bytes avoids a misaligned read, since a chunk may start at any even offset. The
// value is taken in the machine's own byte order, which matches WAV data on a little-endian one.
uint32_t Le32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Le16(const char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Reads 16-bit integer or 32-bit float WAV data, plain or in the extensible format.
bool ReadWav(const fs::path& file, Wav& out) {
    // A file that cannot be read becomes an empty string and is refused by the length check below.
    const std::string bytes = rf::ReadWholeFile(file).value_or(std::string());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.data() + at;
        size_t size = Le32(chunk + 4);
        const char* body = chunk + 8;
        if (!std::memcmp(chunk, "fmt ", 4) && size >= 16) {
            format = Le16(body);
            out.channels = Le16(body + 2);
            out.rate = int(Le32(body + 4));
            bits = Le16(body + 14);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24, hence the need for 26 bytes.
            if (format == 0xFFFE && size >= 26) format = Le16(body + 24);
        } else if (!std::memcmp(chunk, "data", 4)) {
            // The loop condition guarantees `at + 8 <= bytes.size()`, so the subtraction cannot
            // wrap.
            size = std::min(size, bytes.size() - at - 8); // a writer cut short leaves a larger size
            const size_t frameBytes = size_t(out.channels) * size_t(bits / 8);
            // Zero here means that no usable format chunk came before the data. Going on would
            // leave the loop below with a step of zero, and it would never end.
            if (frameBytes == 0) return false;
            // Each step covers one sample of every channel, 4 bytes for 16-bit stereo, and only
            // the first is read. An incomplete last frame is dropped.
            for (size_t frame = 0; frame + frameBytes <= size; frame += frameBytes) {
                if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, body + frame, 4);
                    out.left.push_back(v);
                } else if (format == 1 && bits == 16) {
                    out.left.push_back(float(int16_t(Le16(body + frame))) / 32768.0f);
                } else {
                    return false;
                }
            }
            return true;
        }
        // Chunks are padded to an even length that their size leaves out: a size of 5 moves on by
        // 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Collects warnings for as long as it lives. The listener holds `this`, so an instance must stay
// where it was built.
struct LogCapture {
    std::vector<std::string> warnings;
    int token;
    LogCapture()
        : token(Log::AddListener([this](const LogMessage& message) {
              if (message.type == LogType::Warning) warnings.emplace_back(message.message);
          })) {}
    ~LogCapture() { Log::RemoveListener(token); }
};

TEST(OpenALBackend, WithoutADeviceWarnsOnceAndEverythingStillWorks) {
    LogCapture log;
    rftest::EngineHarness h;
    auto owned = std::make_unique<OpenALBackend>(OpenALSettings{.deviceName = "no such device"});
    ASSERT_TRUE(owned->IsSilent());
    AudioModule audio(std::move(owned));
    h.engine.AddModule(&audio);

    auto& source = h.scene().CreateObject("music").AddComponent<AudioSource>();
    source.clip = rftest::SilentClip("theme", 2.0);
    source.loop = true;
    source.Play();
    source.PlayOneShot(rftest::SilentClip("bounce", 0.1), 0.5f);
    // Thirty steps make half a second of game time, so the 0.1 s one-shot has ended by then and
    // only the looping voice is left to count.
    h.Step(30);
    source.Pause();
    const float pausedAt = source.time();
    h.Step(30);
    source.UnPause();
    h.Step(90);

    EXPECT_NEAR(pausedAt, 0.5f, 0.03f);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.0f, 0.03f) << "0.5 s paused, then 1.5 s on a 2 s loop";
    EXPECT_EQ(audio.ActiveVoiceCount(), 1);
    h.engine.RemoveModule(&audio);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("silently"), std::string::npos) << log.warnings[0];
}

TEST(OpenALBackend, ASynthesisedToneReachesTheOutput) {
    {
        rftest::EngineHarness h;
        auto owned = std::make_unique<OpenALBackend>();
        // This must be asked before the backend is moved into the module, as `owned` is empty
        // afterwards.
        if (owned->IsSilent()) GTEST_SKIP() << "OpenAL Soft's wave driver is not available";
        AudioModule audio(std::move(owned));
        h.engine.AddModule(&audio);

        Synth synth(44100);
        auto tone = synth.MakeClip(
            "tone", Tone{.frequency = 440.0f, .duration = 0.4f, .volume = 0.8f, .envelope = {}});
        auto& source = h.scene().CreateObject("speaker").AddComponent<AudioSource>();
        source.PlayOneShot(tone, 1.0f);
        // The wave driver mixes in real time; let the tone play out before closing the device.
        for (int frame = 0; frame < 40; ++frame) {
            // Forty sleeps of at least 15 ms give 0.6 s of real time, enough for the 0.4 s tone.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            h.Step();
        }
        h.engine.RemoveModule(&audio);
    } // the module closes the device here, which completes the file

    Wav wav;
    ASSERT_TRUE(ReadWav(waveDriver.wav, wav)) << waveDriver.wav;
    ASSERT_GT(wav.rate, 0);
    size_t first = wav.left.size(), last = 0;
    float peak = 0.0f;
    for (size_t i = 0; i < wav.left.size(); ++i) {
        const float level = std::fabs(wav.left[i]);
        peak = std::max(peak, level);
        // The comma keeps both assignments under the condition. Together they bound the audible
        // part, leaving out the silence around the tone.
        if (level > 0.05f) first = std::min(first, i), last = i;
    }
    ASSERT_GT(peak, 0.1f) << "the output is silent";
    int crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if (wav.left[i - 1] < 0.0f && wav.left[i] >= 0.0f) {
            if (crossings++ == 0) firstCrossing = i;
            lastCrossing = i;
        }
    ASSERT_GT(crossings, 10);
    // The crossings enclose one period fewer than their count: 176 of them 17540 samples apart at
    // 44100 Hz give 175 * 44100 / 17540, about 440 Hz.
    const double frequency = double(crossings - 1) * wav.rate / double(lastCrossing - firstCrossing);
    EXPECT_NEAR(frequency, 440.0, 10.0);
}

} // namespace
