/*
 * Takes the place of a sound output by noting each command in a list. Start and SetGain also store
 * the clip and gain per voice, because Pause, Resume, Seek and Stop arrive with only a voice and a
 * position, and Record fills in the rest from there. Voice numbers index those arrays unchecked,
 * so they must lie below VoiceCount().
 */
#include "platform/audio/NullAudioBackend.hpp"

namespace rf {

NullAudioBackend::NullAudioBackend(int voices)
    : voices_(voices), clipOnVoice_(size_t(voices), nullptr), gainOnVoice_(size_t(voices), 0.0f) {
    // The whole record's room at once: untouched pages cost no memory, and recording in play
    // never grows (and copies) the list.
    events_.reserve(kMaxEvents);
    // Calls CreateBuffer for the clips already alive before it returns.
    audio_detail::AttachBackend(*this);
}

NullAudioBackend::~NullAudioBackend() {
    audio_detail::DetachBackend(*this);
}

void NullAudioBackend::CreateBuffer(const AudioClip& clip) {
    buffers_.insert(clip.uid());
}
void NullAudioBackend::ReleaseBuffer(const AudioClip& clip) {
    buffers_.erase(clip.uid());
    // Later events on the voice then carry null instead of a pointer to a destroyed clip.
    for (auto& onVoice : clipOnVoice_)
        if (onVoice == &clip) onVoice = nullptr;
}

void NullAudioBackend::Start(const VoiceStart& start) {
    clipOnVoice_[size_t(start.voice)] = start.clip;
    gainOnVoice_[size_t(start.voice)] = start.gain;
    Push({AudioEvent::Kind::Start, start.voice, start.clip, start.gain, start.position, start.loop,
          start.oneShot});
}

// Once full, the list keeps its earliest events and later ones are only counted.
bool NullAudioBackend::Push(const AudioEvent& event) {
    if (events_.size() >= kMaxEvents) {
        ++dropped_;
        return false;
    }
    events_.push_back(event);
    return true;
}

void NullAudioBackend::Record(AudioEvent::Kind kind, int voice, double position) {
    Push({kind, voice, clipOnVoice_[size_t(voice)], gainOnVoice_[size_t(voice)], position});
}

void NullAudioBackend::Pause(int voice, double position) {
    Record(AudioEvent::Kind::Pause, voice, position);
}
void NullAudioBackend::Resume(int voice, double position) {
    Record(AudioEvent::Kind::Resume, voice, position);
}
void NullAudioBackend::Seek(int voice, double position) {
    Record(AudioEvent::Kind::Seek, voice, position);
}

void NullAudioBackend::Stop(int voice, double position) {
    // Recorded before the clip is cleared, so the Stop event still names what was playing.
    Record(AudioEvent::Kind::Stop, voice, position);
    clipOnVoice_[size_t(voice)] = nullptr;
}

void NullAudioBackend::SetGain(int voice, float gain) {
    // Stored first, so the event carries the new gain.
    gainOnVoice_[size_t(voice)] = gain;
    Record(AudioEvent::Kind::Gain, voice, 0.0);
}

void NullAudioBackend::SetLoop(int voice, bool loop) {
    // Built directly, since Record has no way to pass the loop flag.
    Push(
        {AudioEvent::Kind::Loop, voice, clipOnVoice_[size_t(voice)], gainOnVoice_[size_t(voice)], 0.0, loop});
}

std::vector<AudioEvent> NullAudioBackend::EventsOf(AudioEvent::Kind kind) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& event : events_)
        if (event.kind == kind) out.push_back(event);
    return out;
}

std::vector<AudioEvent> NullAudioBackend::OneShots() const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& event : events_)
        if (event.kind == AudioEvent::Kind::Start && event.oneShot) out.push_back(event);
    return out;
}

} // namespace rf
