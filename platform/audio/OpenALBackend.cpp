#include "platform/audio/OpenALBackend.hpp"

#include "platform/core/Log.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <string>

namespace rf {
namespace {

ALCdevice* Device(void* device) {
    return static_cast<ALCdevice*>(device);
}
ALCcontext* Context(void* context) {
    return static_cast<ALCcontext*>(context);
}

} // namespace

OpenALBackend::OpenALBackend(const OpenALSettings& settings) : voices_(settings.voices) {
    device_ = alcOpenDevice(settings.deviceName);
    if (!device_) {
        GoSilent("no audio output device could be opened");
        return;
    }
    context_ = alcCreateContext(Device(device_), nullptr);
    if (!context_ || !alcMakeContextCurrent(Context(context_))) {
        GoSilent("the audio device refused a context");
        return;
    }
    // Every voice is made now, so playing never creates an OpenAL object.
    sources_.resize(size_t(voices_));
    alGenSources(ALsizei(voices_), sources_.data());
    if (alGetError() != AL_NO_ERROR) {
        GoSilent("the audio device could not make its voices");
        return;
    }
    for (ALuint source : sources_) {
        // The game's sounds are not placed in space: keep every voice at the listener.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    audio_detail::AttachBackend(*this);
}

void OpenALBackend::GoSilent(const char* why) {
    Log::Warning(std::string("audio: ") + why + "; playing silently");
    sources_.clear();
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Context(context_));
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(Device(device_));
        device_ = nullptr;
    }
}

OpenALBackend::~OpenALBackend() {
    audio_detail::DetachBackend(*this);
    if (!device_) return;
    for (ALuint source : sources_) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteSources(ALsizei(sources_.size()), sources_.data());
    for (auto& [uid, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
}

void OpenALBackend::CreateBuffer(const AudioClip& clip) {
    if (!device_ || buffers_.count(clip.uid())) return;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const auto samples = clip.samples();
    alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 ALsizei(samples.size_bytes()), ALsizei(clip.frequency()));
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("audio: could not load clip '" + clip.name() + "'; it will play silently");
        alDeleteBuffers(1, &buffer);
        return;
    }
    buffers_.emplace(clip.uid(), buffer);
}

void OpenALBackend::ReleaseBuffer(const AudioClip& clip) {
    auto found = buffers_.find(clip.uid());
    if (found == buffers_.end()) return;
    // A buffer still attached to a voice cannot be deleted.
    for (ALuint source : sources_) {
        ALint attached = 0;
        alGetSourcei(source, AL_BUFFER, &attached);
        if (ALuint(attached) == found->second) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    alDeleteBuffers(1, &found->second);
    buffers_.erase(found);
}

void OpenALBackend::Start(const VoiceStart& start) {
    if (!device_ || !start.clip) return;
    auto found = buffers_.find(start.clip->uid());
    if (found == buffers_.end()) return;
    const ALuint source = sources_[size_t(start.voice)];
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(found->second));
    alSourcei(source, AL_LOOPING, start.loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, start.gain);
    alSourcef(source, AL_SEC_OFFSET, float(start.position));
    alSourcePlay(source);
}

void OpenALBackend::Pause(int voice, double /*position*/) {
    if (device_) alSourcePause(sources_[size_t(voice)]);
}

void OpenALBackend::Resume(int voice, double /*position*/) {
    if (device_) alSourcePlay(sources_[size_t(voice)]);
}

void OpenALBackend::Stop(int voice, double /*position*/) {
    if (!device_) return;
    alSourceStop(sources_[size_t(voice)]);
    alSourcei(sources_[size_t(voice)], AL_BUFFER, 0);
}

void OpenALBackend::Seek(int voice, double position) {
    if (device_) alSourcef(sources_[size_t(voice)], AL_SEC_OFFSET, float(position));
}

void OpenALBackend::SetGain(int voice, float gain) {
    if (device_) alSourcef(sources_[size_t(voice)], AL_GAIN, gain);
}

void OpenALBackend::SetLoop(int voice, bool loop) {
    if (device_) alSourcei(sources_[size_t(voice)], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

} // namespace rf
