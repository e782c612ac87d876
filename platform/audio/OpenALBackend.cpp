/*
 * Plays voices through OpenAL, one OpenAL source per voice and one buffer per clip, keyed by the
 * clip's uid. The constructor loads the library, opens a device, makes a context current and
 * creates the sources, in that order; if a step fails, GoSilent undoes the earlier ones. From then
 * on a null device_ marks silent running, and the playback commands return without touching
 * OpenAL. Positions are sent to OpenAL on Start and Seek but never read back, as the module keeps
 * its own clock.
 */
#include "platform/audio/OpenALBackend.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/SystemLibrary.hpp"

// The library is opened when the first backend is made, not linked: a run without sound
// output (headless, tests, tools) then never maps it or the sound system libraries under it.
#define AL_NO_PROTOTYPES
#define ALC_NO_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <string>

namespace rf {
namespace {

// Holds the type and name of each function used, and is expanded once to declare the members and
// once to look them up. A new OpenAL call needs its line here first.
#define RF_OPENAL_ENTRY_POINTS(X)                                                                            \
    X(LPALCOPENDEVICE, alcOpenDevice)                                                                        \
    X(LPALCCREATECONTEXT, alcCreateContext)                                                                  \
    X(LPALCMAKECONTEXTCURRENT, alcMakeContextCurrent)                                                        \
    X(LPALCDESTROYCONTEXT, alcDestroyContext)                                                                \
    X(LPALCCLOSEDEVICE, alcCloseDevice)                                                                      \
    X(LPALGETERROR, alGetError)                                                                              \
    X(LPALGENSOURCES, alGenSources)                                                                          \
    X(LPALDELETESOURCES, alDeleteSources)                                                                    \
    X(LPALGENBUFFERS, alGenBuffers)                                                                          \
    X(LPALDELETEBUFFERS, alDeleteBuffers)                                                                    \
    X(LPALBUFFERDATA, alBufferData)                                                                          \
    X(LPALSOURCEI, alSourcei)                                                                                \
    X(LPALSOURCEF, alSourcef)                                                                                \
    X(LPALSOURCE3F, alSource3f)                                                                              \
    X(LPALGETSOURCEI, alGetSourcei)                                                                          \
    X(LPALSOURCEPLAY, alSourcePlay)                                                                          \
    X(LPALSOURCEPAUSE, alSourcePause)                                                                        \
    X(LPALSOURCESTOP, alSourceStop)

// OpenAL's entry points, looked up once per process; all null when the library is missing.
struct OpenALLibrary {
#define RF_OPENAL_MEMBER(type, name) type name = nullptr;
    RF_OPENAL_ENTRY_POINTS(RF_OPENAL_MEMBER)
#undef RF_OPENAL_MEMBER
    bool loaded = false;
};

OpenALLibrary LoadOpenAL() {
    OpenALLibrary library;
    const SystemLibrary openal("libopenal.so.1");
    bool complete = openal.opened();
// Find stands left of &&, so the remaining names are still looked up after one has failed; a
// single missing name leaves loaded false.
#define RF_OPENAL_LOOKUP(type, name) complete = openal.Find(library.name, #name) && complete;
    RF_OPENAL_ENTRY_POINTS(RF_OPENAL_LOOKUP)
#undef RF_OPENAL_LOOKUP
    library.loaded = complete;
    return library;
}

const OpenALLibrary& Al() {
    // A static local is initialised once, even if several threads arrive together, so a failed
    // load is not tried again.
    static const OpenALLibrary library = LoadOpenAL();
    return library;
}

ALCdevice* Device(void* device) {
    return static_cast<ALCdevice*>(device);
}
ALCcontext* Context(void* context) {
    return static_cast<ALCcontext*>(context);
}

} // namespace

OpenALBackend::OpenALBackend(const OpenALSettings& settings) : voices_(settings.voices) {
    if (!Al().loaded) {
        GoSilent("the OpenAL library (libopenal.so.1) could not be loaded");
        return;
    }
    // A null name asks OpenAL for the default device.
    device_ = Al().alcOpenDevice(settings.deviceName);
    if (!device_) {
        GoSilent("no audio output device could be opened");
        return;
    }
    context_ = Al().alcCreateContext(Device(device_), nullptr);
    // Source and buffer calls act on the current context, so this must come before any of them. It
    // is current for the whole process, which lets a clip made on a loading thread upload its
    // samples.
    if (!context_ || !Al().alcMakeContextCurrent(Context(context_))) {
        GoSilent("the audio device refused a context");
        return;
    }
    // Every voice is made now, so playing never creates an OpenAL object.
    sources_.resize(size_t(voices_));
    Al().alGenSources(ALsizei(voices_), sources_.data());
    if (Al().alGetError() != AL_NO_ERROR) {
        GoSilent("the audio device could not make its voices");
        return;
    }
    for (ALuint source : sources_) {
        // The game's sounds are not placed in space: keep every voice at the listener.
        Al().alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        Al().alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    // Comes last because it uploads the live clips at once, which needs the context. A silent
    // backend never gets here and so is never asked to hold buffers.
    audio_detail::AttachBackend(*this);
}

// Undoes whatever part of the setup was reached. The context is made not current before it is
// destroyed, and the device closes last because it cannot close while it still has a context.
// voices_ is left as it was.
void OpenALBackend::GoSilent(const char* why) {
    Log::Warning(std::string("audio: ") + why + "; playing silently");
    sources_.clear();
    if (context_) {
        Al().alcMakeContextCurrent(nullptr);
        Al().alcDestroyContext(Context(context_));
        context_ = nullptr;
    }
    if (device_) {
        Al().alcCloseDevice(Device(device_));
        device_ = nullptr;
    }
}

// Takes things down in order of dependence: no new buffers after the detach, then sources let go
// of their buffers, and sources, buffers, context and device follow. OpenAL refuses to delete a
// buffer that a source still holds, or to close a device that still has buffers or contexts.
OpenALBackend::~OpenALBackend() {
    audio_detail::DetachBackend(*this);
    if (!device_) return;
    for (ALuint source : sources_) {
        Al().alSourceStop(source);
        Al().alSourcei(source, AL_BUFFER, 0);
    }
    Al().alDeleteSources(ALsizei(sources_.size()), sources_.data());
    for (auto& [uid, buffer] : buffers_) Al().alDeleteBuffers(1, &buffer);
    Al().alcMakeContextCurrent(nullptr);
    Al().alcDestroyContext(Context(context_));
    Al().alcCloseDevice(Device(device_));
}

void OpenALBackend::CreateBuffer(const AudioClip& clip) {
    // A clip that already has a buffer is left alone, as a second one would replace nothing and
    // leak.
    if (!device_ || buffers_.count(clip.uid())) return;
    ALuint buffer = 0;
    Al().alGenBuffers(1, &buffer);
    const auto samples = clip.samples();
    // OpenAL copies the samples during this call and wants the size in bytes: 1000 stereo frames
    // are 2000 samples, or 4000 bytes.
    Al().alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                      ALsizei(samples.size_bytes()), ALsizei(clip.frequency()));
    if (Al().alGetError() != AL_NO_ERROR) {
        Log::Warning("audio: could not load clip '" + clip.name() + "'; it will play silently");
        Al().alDeleteBuffers(1, &buffer);
        // With no entry in buffers_, Start returns early for this clip while the module's clock
        // runs on as usual.
        return;
    }
    buffers_.emplace(clip.uid(), buffer);
}

void OpenALBackend::ReleaseBuffer(const AudioClip& clip) {
    auto found = buffers_.find(clip.uid());
    // Nothing is stored for a clip whose upload failed, nor when running silently, so there is
    // nothing to free.
    if (found == buffers_.end()) return;
    // A buffer still attached to a voice cannot be deleted.
    for (ALuint source : sources_) {
        ALint attached = 0;
        Al().alGetSourcei(source, AL_BUFFER, &attached);
        if (ALuint(attached) == found->second) {
            Al().alSourceStop(source);
            Al().alSourcei(source, AL_BUFFER, 0);
        }
    }
    Al().alDeleteBuffers(1, &found->second);
    buffers_.erase(found);
}

void OpenALBackend::Start(const VoiceStart& start) {
    if (!device_ || !start.clip) return;
    auto found = buffers_.find(start.clip->uid());
    if (found == buffers_.end()) return;
    const ALuint source = sources_[size_t(start.voice)];
    // Stopped first, because OpenAL does not accept a new buffer on a source that is playing or
    // paused.
    Al().alSourceStop(source);
    Al().alSourcei(source, AL_BUFFER, ALint(found->second));
    Al().alSourcei(source, AL_LOOPING, start.loop ? AL_TRUE : AL_FALSE);
    Al().alSourcef(source, AL_GAIN, start.gain);
    // Set after the buffer, which the offset refers to, and before the play call, so the sound
    // begins at that point.
    Al().alSourcef(source, AL_SEC_OFFSET, float(start.position));
    Al().alSourcePlay(source);
}

void OpenALBackend::Pause(int voice, double /*position*/) {
    if (device_) Al().alSourcePause(sources_[size_t(voice)]);
}

void OpenALBackend::Resume(int voice, double /*position*/) {
    // Playing a paused source continues from where it was held, so the position is not needed.
    if (device_) Al().alSourcePlay(sources_[size_t(voice)]);
}

void OpenALBackend::Stop(int voice, double /*position*/) {
    if (!device_) return;
    Al().alSourceStop(sources_[size_t(voice)]);
    // Letting go of the buffer allows ReleaseBuffer to delete it later.
    Al().alSourcei(sources_[size_t(voice)], AL_BUFFER, 0);
}

void OpenALBackend::Seek(int voice, double position) {
    // A playing source jumps at once; a paused one takes up the new offset when it resumes.
    if (device_) Al().alSourcef(sources_[size_t(voice)], AL_SEC_OFFSET, float(position));
}

void OpenALBackend::SetGain(int voice, float gain) {
    // OpenAL rejects a negative gain; GainFor in the module already limits it to 0 or more.
    if (device_) Al().alSourcef(sources_[size_t(voice)], AL_GAIN, gain);
}

void OpenALBackend::SetLoop(int voice, bool loop) {
    // Turning the loop off lets the current pass play to its end, which matches Advance releasing
    // the voice at the clip's length.
    if (device_) Al().alSourcei(sources_[size_t(voice)], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

} // namespace rf
