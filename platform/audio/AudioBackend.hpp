#pragma once
// What the audio module asks of a sound output. The module owns the voice pool and the
// playback clock (positions, loops, ends); a backend mirrors those commands on real output
// or records them. Voices are slots 0..VoiceCount()-1, made once when the backend is made.
#include "platform/audio/AudioClip.hpp"

namespace rf {

struct VoiceStart {
    int voice = 0;
    const AudioClip* clip = nullptr;
    float gain = 1.0f;
    double position = 0.0; // seconds into the clip
    bool loop = false;
    bool oneShot = false;
};

class AudioBackend {
public:
    virtual ~AudioBackend();

    virtual int VoiceCount() const = 0;
    // True when nothing reaches a speaker (no device); playback still runs on the module's clock.
    virtual bool IsSilent() const { return false; }

    // The backend's own copy of a clip's samples, made once per clip; released when it goes.
    virtual void CreateBuffer(const AudioClip& clip) = 0;
    virtual void ReleaseBuffer(const AudioClip& clip) = 0;

    virtual void Start(const VoiceStart& start) = 0;
    virtual void Pause(int voice, double position) = 0;
    virtual void Resume(int voice, double position) = 0;
    // On request or when a clip that does not loop has played to its end.
    virtual void Stop(int voice, double position) = 0;
    virtual void Seek(int voice, double position) = 0;
    virtual void SetGain(int voice, float gain) = 0;
    virtual void SetLoop(int voice, bool loop) = 0;
};

} // namespace rf
