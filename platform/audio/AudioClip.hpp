#pragma once
// A sound held in memory as 16-bit PCM, mono or stereo (interleaved). Clips are assets shared
// through std::shared_ptr; every live audio backend gets its own copy of the samples when the
// clip is made (or when the backend is made), so playing never uploads or allocates.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rf {

class AudioBackend;

class AudioClip {
    struct Token {};

public:
    // Throws std::invalid_argument for channel counts other than 1 or 2, a rate that is not
    // positive, or a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<int16_t> samples, int channels,
                                             int frequency);

    AudioClip(Token, std::string name, std::vector<int16_t> samples, int channels, int frequency);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    size_t frames() const { return samples_.size() / size_t(channels_); }
    float length() const { return float(double(frames()) / frequency_); }
    double lengthAsDouble() const { return double(frames()) / frequency_; }
    std::span<const int16_t> samples() const { return samples_; }
    // Unique for the life of the process; backends key their buffers by it.
    uint64_t uid() const { return uid_; }

private:
    std::string name_;
    std::vector<int16_t> samples_;
    int channels_;
    int frequency_;
    uint64_t uid_;
};

namespace audio_detail {
// Backends announce themselves so that clips made before or after them reach them all.
// Called from the concrete backends' constructors (after they can take buffers) and at the
// start of their destructors.
void AttachBackend(AudioBackend& backend);
void DetachBackend(AudioBackend& backend);
} // namespace audio_detail

} // namespace rf
