/*
 * Plays voices in the browser by forwarding the backend's calls to small JavaScript functions that
 * build Web Audio nodes. CreateBuffer copies a clip's samples into the browser under its uid, and
 * Start looks that buffer up, so it must come first for the voice to sound. Starting, pausing,
 * resuming, seeking and stopping all end in the shared play function, where a negative position
 * means stop. If no context opens, open_ stays false and the methods do nothing.
 */
#include "platform/audio/WebAudioBackend.hpp"

#include "platform/core/Log.hpp"

#include <emscripten/emscripten.h>

// The browser side keeps its state in Module["rfAudio"]: the context, the clips' buffers by
// uid, and per voice the buffer, gain, loop flag and the source node playing it (if any).
// A paused voice has no source; resuming or seeking starts a new one at the module's position.
// clang-format off
EM_JS(int, rf_audio_open, (int voices), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        // The constructor can throw even where the class exists; that is reported as 0, just like
        // a missing class.
        context = new Context();
    } catch (e) {
        return 0;
    }
    var audio = {context: context, buffers: {}, voices: []};
    for (var i = 0; i < voices; i++) audio.voices.push({buffer: null, gain: null, source: null, loop: false});
    audio.play = function(voice, position) {
        var v = audio.voices[voice];
        // A source node can be started only once, so the old one is discarded here and a new one
        // is built below.
        if (v.source) { v.source.onended = null; try { v.source.stop(); } catch (e) {} v.source.disconnect(); }
        v.source = null;
        // A voice whose buffer is null stays silent, whatever position is asked for.
        if (!v.buffer || position < 0) return;
        var source = context.createBufferSource();
        source.buffer = v.buffer;
        source.loop = v.loop;
        source.connect(v.gain);
        // A loop folds the position into the buffer: 5.5 s into a 2 s clip starts at 1.5 s.
        // Without looping it is held at the end, 2 s.
        var offset = v.loop ? position % v.buffer.duration : Math.min(position, v.buffer.duration);
        source.start(0, offset);
        v.source = source;
    };
    Module["rfAudio"] = audio;
    return 1;
});

EM_JS(void, rf_audio_close, (), {
    var audio = Module["rfAudio"];
    if (!audio) return;
    for (var i = 0; i < audio.voices.length; i++) audio.play(i, -1);
    audio.context.close();
    delete Module["rfAudio"];
});

// Samples are 16-bit, interleaved by channel.
EM_JS(void, rf_audio_buffer, (double uid, const short* samples, int frames, int channels, int rate), {
    var audio = Module["rfAudio"];
    var buffer = audio.context.createBuffer(channels, Math.max(frames, 1), rate);
    var first = samples >> 1;
    for (var c = 0; c < channels; c++) {
        var out = buffer.getChannelData(c);
        // HEAP16 is indexed in 16-bit units, hence the halved byte address in first. In stereo,
        // frame 3 of channel 1 is at first + 7, and a sample of 16384 becomes 0.5.
        for (var i = 0; i < frames; i++) out[i] = HEAP16[first + i * channels + c] / 32768;
    }
    audio.buffers[uid] = buffer;
});

// Voices still holding the buffer are stopped and lose it, so a later resume cannot bring the
// released clip back.
EM_JS(void, rf_audio_release, (double uid), {
    var audio = Module["rfAudio"];
    var buffer = audio.buffers[uid];
    delete audio.buffers[uid];
    for (var i = 0; i < audio.voices.length; i++)
        if (audio.voices[i].buffer === buffer) { audio.play(i, -1); audio.voices[i].buffer = null; }
});

// The gain node is made at a voice's first start and reused afterwards. Its level is set before
// play, so the sound begins at the right volume.
EM_JS(void, rf_audio_start, (int voice, double uid, float gain, double position, int loop), {
    var audio = Module["rfAudio"];
    var v = audio.voices[voice];
    v.buffer = audio.buffers[uid] || null;
    v.loop = loop != 0;
    if (!v.gain) { v.gain = audio.context.createGain(); v.gain.connect(audio.context.destination); }
    v.gain.gain.value = gain;
    audio.play(voice, position);
});

// Restarts the voice at the position (resume, seek), or stops it (position below zero).
EM_JS(void, rf_audio_play, (int voice, double position), {
    Module["rfAudio"].play(voice, position);
});

// Dropping the buffer as well is what sets stopping apart from pausing: a resume stays silent
// until the next start.
EM_JS(void, rf_audio_forget, (int voice), {
    var audio = Module["rfAudio"];
    audio.play(voice, -1);
    audio.voices[voice].buffer = null;
});

// Before its first start a voice has no gain node, and the level is then ignored, since starting
// brings its own.
EM_JS(void, rf_audio_gain, (int voice, float gain), {
    var v = Module["rfAudio"].voices[voice];
    if (v.gain) v.gain.gain.value = gain;
});

// The flag is kept for the next source and also applied to the current one, without a restart.
EM_JS(void, rf_audio_loop, (int voice, int loop), {
    var v = Module["rfAudio"].voices[voice];
    v.loop = loop != 0;
    if (v.source) v.source.loop = v.loop;
});

EM_JS(int, rf_audio_playing, (int voice), {
    return Module["rfAudio"].voices[voice].source ? 1 : 0;
});
// clang-format on

namespace rf {

WebAudioBackend::WebAudioBackend(int voices) : voices_(voices) {
    open_ = rf_audio_open(voices) != 0;
    if (!open_) {
        Log::Warning("audio: this browser offers no Web Audio; playing silently");
        return;
    }
    // Attached only once the context is open; the destructor detaches under the same condition.
    audio_detail::AttachBackend(*this);
}

WebAudioBackend::~WebAudioBackend() {
    if (!open_) return;
    // Detaching comes before closing, which deletes the state the other functions read without a
    // check.
    audio_detail::DetachBackend(*this);
    rf_audio_close();
}

void WebAudioBackend::CreateBuffer(const AudioClip& clip) {
    if (!open_) return;
    const auto samples = clip.samples();
    const int channels = std::max(1, clip.channels());
    // The uid crosses as a double, exact up to 2^53; starting and releasing convert it the same
    // way, so the keys match. Eight samples in two channels make four frames.
    rf_audio_buffer(double(clip.uid()), samples.data(), int(samples.size()) / channels, channels,
                    clip.frequency());
}

void WebAudioBackend::ReleaseBuffer(const AudioClip& clip) {
    if (open_) rf_audio_release(double(clip.uid()));
}

void WebAudioBackend::Start(const VoiceStart& start) {
    if (!open_ || !start.clip) return;
    rf_audio_start(start.voice, double(start.clip->uid()), start.gain, start.position, start.loop ? 1 : 0);
}

void WebAudioBackend::Pause(int voice, double) {
    if (open_) rf_audio_play(voice, -1.0);
}

void WebAudioBackend::Resume(int voice, double position) {
    if (open_) rf_audio_play(voice, position);
}

void WebAudioBackend::Stop(int voice, double) {
    if (open_) rf_audio_forget(voice);
}

void WebAudioBackend::Seek(int voice, double position) {
    // A paused voice stays paused; it starts from here when resumed.
    if (open_ && rf_audio_playing(voice)) rf_audio_play(voice, position);
}

void WebAudioBackend::SetGain(int voice, float gain) {
    if (open_) rf_audio_gain(voice, gain);
}

void WebAudioBackend::SetLoop(int voice, bool loop) {
    if (open_) rf_audio_loop(voice, loop ? 1 : 0);
}

} // namespace rf
