#pragma once
// Sound output in the browser (web build only), straight on Web Audio: one buffer per clip,
// one buffer source and gain per playing voice. Emscripten's OpenAL emulation and the runtime
// it brings weigh 9 KB more of the download (brotli). The page resumes the context on the
// first tap (browsers start it suspended); until then voices play into a suspended context.
// Without Web Audio the backend is silent and accepts every command.
#include "platform/audio/AudioBackend.hpp"

namespace rf {

class WebAudioBackend final : public AudioBackend {
public:
    explicit WebAudioBackend(int voices = 32);
    ~WebAudioBackend() override;
    WebAudioBackend(const WebAudioBackend&) = delete;
    WebAudioBackend& operator=(const WebAudioBackend&) = delete;

    int VoiceCount() const override { return voices_; }
    bool IsSilent() const override { return !open_; }

    void CreateBuffer(const AudioClip& clip) override;
    void ReleaseBuffer(const AudioClip& clip) override;
    void Start(const VoiceStart& start) override;
    void Pause(int voice, double position) override;
    void Resume(int voice, double position) override;
    void Stop(int voice, double position) override;
    void Seek(int voice, double position) override;
    void SetGain(int voice, float gain) override;
    void SetLoop(int voice, bool loop) override;

private:
    int voices_;
    bool open_ = false;
};

} // namespace rf
