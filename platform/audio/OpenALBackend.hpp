#pragma once
// Sound output through OpenAL (OpenAL Soft on the desktop, Web Audio under Emscripten).
// When no device opens, the backend logs one warning and goes silent: every command is
// accepted and ignored, and the game runs on as before. Its context is made current when it
// opens, so keep one OpenAL backend alive at a time.
#include "platform/audio/AudioBackend.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rf {

struct OpenALSettings {
    const char* deviceName = nullptr; // null: the default device
    int voices = 32;
};

class OpenALBackend final : public AudioBackend {
public:
    explicit OpenALBackend(const OpenALSettings& settings = {});
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    int VoiceCount() const override { return voices_; }
    bool IsSilent() const override { return device_ == nullptr; }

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
    void GoSilent(const char* why);

    void* device_ = nullptr;  // ALCdevice*, kept out of the header
    void* context_ = nullptr; // ALCcontext*
    int voices_;
    std::vector<uint32_t> sources_;
    std::unordered_map<uint64_t, uint32_t> buffers_; // clip uid -> AL buffer
};

} // namespace rf
