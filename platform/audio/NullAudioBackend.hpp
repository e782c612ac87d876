#pragma once
// Plays nothing and records every command, so headless runs and tests can assert on what
// would have been heard: which clip, at what gain, as a one-shot or a voice, and the
// positions at which voices were paused, resumed and stopped.
#include "platform/audio/AudioBackend.hpp"

#include <unordered_set>
#include <vector>

namespace rf {

struct AudioEvent {
    enum class Kind { Start, Pause, Resume, Stop, Seek, Gain, Loop };
    Kind kind;
    int voice = 0;
    const AudioClip* clip = nullptr; // the clip on that voice
    float gain = 0.0f;
    double position = 0.0;
    bool loop = false;
    bool oneShot = false;
};

class NullAudioBackend final : public AudioBackend {
public:
    explicit NullAudioBackend(int voices = 32);
    ~NullAudioBackend() override;

    int VoiceCount() const override { return voices_; }
    void CreateBuffer(const AudioClip& clip) override;
    void ReleaseBuffer(const AudioClip& clip) override;
    void Start(const VoiceStart& start) override;
    void Pause(int voice, double position) override;
    void Resume(int voice, double position) override;
    void Stop(int voice, double position) override;
    void Seek(int voice, double position) override;
    void SetGain(int voice, float gain) override;
    void SetLoop(int voice, bool loop) override;

    const std::vector<AudioEvent>& events() const { return events_; }
    // The events of one kind, in order (a copy, for tests).
    std::vector<AudioEvent> EventsOf(AudioEvent::Kind kind) const;
    std::vector<AudioEvent> OneShots() const;
    void ClearEvents() { events_.clear(); }
    bool HasBuffer(const AudioClip& clip) const { return HasBuffer(clip.uid()); }
    // By id, for asking about a clip that no longer exists.
    bool HasBuffer(uint64_t clipUid) const { return buffers_.count(clipUid) != 0; }
    // A long headless run stops recording at this many events rather than grow without end.
    static constexpr size_t kMaxEvents = 65536;
    size_t droppedEvents() const { return dropped_; }

private:
    void Record(AudioEvent::Kind kind, int voice, double position);
    bool Push(const AudioEvent& event);

    int voices_;
    std::vector<const AudioClip*> clipOnVoice_;
    std::vector<float> gainOnVoice_;
    std::vector<AudioEvent> events_;
    std::unordered_set<uint64_t> buffers_;
    size_t dropped_ = 0;
};

} // namespace rf
