#include "content/Sounds.hpp"

#include "game/effects/BGMController.hpp"
#include "game/effects/SoundManager.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/Synth.hpp"

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace content {
namespace {

using rf::Envelope;
using rf::Synth;
using rf::Tone;
using rf::Waveform;

// The rate a phone or a desktop plays at: clips made at it play without being resampled.
constexpr int kSampleRate = 44100;

// A soft rubbery pop: a falling sine with a brighter overtone that dies first.
std::vector<Tone> BounceLayers() {
    return {
        Tone{.wave = Waveform::Sine,
             .frequency = 620,
             .endFrequency = 300,
             .duration = 0.14f,
             .volume = 0.6f,
             .envelope = Envelope{0.002f, 0.05f, 0.4f, 0.08f}},
        Tone{.wave = Waveform::Triangle,
             .frequency = 1240,
             .endFrequency = 600,
             .duration = 0.06f,
             .volume = 0.15f,
             .envelope = Envelope{0.002f, 0.02f, 0.3f, 0.03f}},
    };
}

// A crunch: a burst of noise over a low thump and a short falling blip.
std::vector<Tone> BreakLayers() {
    return {
        Tone{.wave = Waveform::Noise,
             .frequency = 6000,
             .duration = 0.18f,
             .volume = 0.4f,
             .envelope = Envelope{0.001f, 0.06f, 0.3f, 0.1f}},
        Tone{.wave = Waveform::Square,
             .frequency = 330,
             .endFrequency = 140,
             .duration = 0.12f,
             .volume = 0.15f,
             .duty = 0.3f,
             .envelope = Envelope{0.002f, 0.04f, 0.4f, 0.06f}},
        Tone{.wave = Waveform::Sine,
             .frequency = 180,
             .endFrequency = 90,
             .duration = 0.15f,
             .volume = 0.4f,
             .envelope = Envelope{0.002f, 0.05f, 0.5f, 0.08f}},
    };
}

// The same crunch, bigger and brighter: a longer burst, a deeper thump and a sparkle on top.
std::vector<Tone> OverpowerBreakLayers() {
    return {
        Tone{.wave = Waveform::Noise,
             .frequency = 9000,
             .duration = 0.3f,
             .volume = 0.4f,
             .envelope = Envelope{0.001f, 0.08f, 0.35f, 0.18f}},
        Tone{.wave = Waveform::Saw,
             .frequency = 900,
             .endFrequency = 200,
             .duration = 0.25f,
             .volume = 0.18f,
             .envelope = Envelope{0.002f, 0.08f, 0.4f, 0.12f}},
        Tone{.wave = Waveform::Sine,
             .frequency = 120,
             .endFrequency = 50,
             .duration = 0.3f,
             .volume = 0.45f,
             .envelope = Envelope{0.002f, 0.1f, 0.5f, 0.15f}},
        Tone{.wave = Waveform::Square,
             .frequency = 1320,
             .endFrequency = 660,
             .duration = 0.1f,
             .volume = 0.08f,
             .duty = 0.25f,
             .envelope = Envelope{0.002f, 0.03f, 0.4f, 0.05f}},
    };
}

// A sad slide down two octaves with a dull hit at its start.
std::vector<Tone> DeathLayers() {
    return {
        Tone{.wave = Waveform::Square,
             .frequency = 392,
             .endFrequency = 98,
             .duration = 0.7f,
             .volume = 0.2f,
             .envelope = Envelope{0.005f, 0.2f, 0.7f, 0.3f}},
        Tone{.wave = Waveform::Triangle,
             .frequency = 196,
             .endFrequency = 49,
             .duration = 0.7f,
             .volume = 0.4f,
             .envelope = Envelope{0.005f, 0.2f, 0.7f, 0.3f}},
        Tone{.wave = Waveform::Noise,
             .frequency = 2000,
             .duration = 0.25f,
             .volume = 0.3f,
             .envelope = Envelope{0.001f, 0.08f, 0.3f, 0.12f}},
    };
}

// A rising major arpeggio that lands on a held chord.
std::vector<int16_t> MakeWin(Synth& synth) {
    const float length = 1.2f;
    std::vector<float> mix(size_t(length * float(kSampleRate)), 0.0f);
    const std::array arpeggio{72, 76, 79, 84}; // C5 E5 G5 C6
    for (size_t i = 0; i < arpeggio.size(); ++i) {
        const float start = 0.1f * float(i);
        const float frequency = Synth::NoteFrequency(arpeggio[i]);
        synth.Mix(Tone{.wave = Waveform::Triangle,
                       .frequency = frequency,
                       .duration = 0.25f,
                       .volume = 0.3f,
                       .envelope = Envelope{0.004f, 0.08f, 0.5f, 0.1f}},
                  mix, start);
        synth.Mix(Tone{.wave = Waveform::Square,
                       .frequency = frequency,
                       .duration = 0.12f,
                       .volume = 0.06f,
                       .duty = 0.25f,
                       .envelope = Envelope{0.003f, 0.05f, 0.3f, 0.05f}},
                  mix, start);
    }
    for (int note : {72, 76, 79})
        synth.Mix(Tone{.wave = Waveform::Sine,
                       .frequency = Synth::NoteFrequency(note),
                       .duration = 0.8f,
                       .volume = 0.16f,
                       .envelope = Envelope{0.01f, 0.2f, 0.6f, 0.4f}},
                  mix, 0.4f);
    return Synth::ToPcm(mix);
}

// Four bars of I-vi-IV-V in C at 120 beats a minute: kick and off-beat hats, a bass line,
// a soft pad, a plucked arpeggio and a simple tune that leads back into its own start.
rf::Sequence MusicSequence() {
    enum Instrument { Bass, Pad, Pluck, Lead, Hat, Kick };
    constexpr float kBeat = 0.5f;
    rf::Sequence music;
    music.length = 16 * kBeat;
    music.instruments = {
        Tone{.wave = Waveform::Triangle, .volume = 0.2f, .envelope = Envelope{0.01f, 0.1f, 0.6f, 0.1f}},
        Tone{.wave = Waveform::Sine, .volume = 0.06f, .envelope = Envelope{0.3f, 0.3f, 0.7f, 0.5f}},
        Tone{.wave = Waveform::Square,
             .volume = 0.05f,
             .duty = 0.25f,
             .envelope = Envelope{0.003f, 0.12f, 0.15f, 0.08f}},
        Tone{.wave = Waveform::Triangle, .volume = 0.14f, .envelope = Envelope{0.02f, 0.1f, 0.6f, 0.1f}},
        Tone{.wave = Waveform::Noise,
             .frequency = 0,
             .volume = 0.04f,
             .envelope = Envelope{0.001f, 0.03f, 0.0f, 0.02f}},
        Tone{.wave = Waveform::Sine,
             .frequency = 150,
             .endFrequency = 45,
             .volume = 0.3f,
             .envelope = Envelope{0.002f, 0.06f, 0.5f, 0.1f}},
    };
    auto note = [&](float beat, float beats, int midi, int instrument, float volume = 1.0f) {
        music.notes.push_back(rf::Note{.time = beat * kBeat,
                                       .duration = beats * kBeat,
                                       .frequency = Synth::NoteFrequency(midi),
                                       .volume = volume,
                                       .instrument = instrument});
    };

    struct Chord {
        int bass;
        std::array<int, 3> tones; // the pad's voicing, root position or inverted
    };
    const std::array<Chord, 4> chords{
        {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {53, 57, 60}}, {43, {55, 59, 62}}}};
    constexpr std::array<int, 8> kPluckSteps{0, 1, 2, 3, 2, 1, 0, 2}; // chord tone per eighth, 3 = octave
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        const float at = float(bar) * 4.0f;
        const Chord& chord = chords[bar];
        for (float beat : {0.0f, 1.5f, 2.0f, 3.0f}) note(at + beat, 0.9f, chord.bass, Bass);
        for (int tone : chord.tones) note(at, 4.0f, tone, Pad);
        for (size_t step = 0; step < kPluckSteps.size(); ++step) {
            const int index = kPluckSteps[step];
            const int midi = index == 3 ? chord.tones[0] + 12 : chord.tones[size_t(index)];
            note(at + 0.5f * float(step), 0.45f, midi + 12, Pluck);
        }
        for (int beat = 0; beat < 4; ++beat) {
            if (beat % 2 == 0) note(at + float(beat), 0.36f, 36, Kick);
            note(at + float(beat) + 0.5f, 0.1f, 0, Hat);
        }
    }

    struct Melody {
        float beat, beats;
        int midi;
    };
    constexpr std::array<Melody, 16> kTune{{
        {0, 1, 76},
        {1, 1, 79},
        {2, 1.5f, 84},
        {3.5f, 0.5f, 83}, // C
        {4, 1, 81},
        {5, 1, 76},
        {6, 2, 72}, // Am
        {8, 1, 77},
        {9, 1, 81},
        {10, 1.5f, 84},
        {11.5f, 0.5f, 81}, // F
        {12, 1, 79},
        {13, 0.5f, 77},
        {13.5f, 0.5f, 76},
        {14, 1.5f, 74}, // G, back to E at the top
        {15.5f, 0.5f, 74},
    }};
    for (const Melody& m : kTune) note(m.beat, m.beats * 0.95f, m.midi, Lead);

    return music;
}

// The effects' samples, made in this order by one synthesiser: its noise carries on from one
// sound to the next, so the order is part of how each sounds.
struct EffectSamples {
    std::vector<int16_t> bounce, ringBreak, overpowerBreak, death, win;
};

EffectSamples MakeEffects() {
    Synth synth(kSampleRate);
    EffectSamples made;
    made.bounce = Synth::ToPcm(synth.Layers(BounceLayers()));
    made.ringBreak = Synth::ToPcm(synth.Layers(BreakLayers()));
    made.overpowerBreak = Synth::ToPcm(synth.Layers(OverpowerBreakLayers()));
    made.death = Synth::ToPcm(synth.Layers(DeathLayers()));
    made.win = MakeWin(synth); // no noise
    return made;
}

// Part of the music (of parts, in order), on a synthesiser of its own so that the parts and the
// effects are made at once: its noise starts where the effects' ends, as if one synthesiser had
// made every sound in turn, so the hats sound as they always have.
std::vector<int16_t> MakeMusicPart(size_t part, size_t parts) {
    Synth synth(kSampleRate);
    for (const std::vector<Tone>& layers :
         {BounceLayers(), BreakLayers(), OverpowerBreakLayers(), DeathLayers()})
        synth.SkipNoise(synth.NoiseDraws(layers));
    const rf::Sequence music = MusicSequence();
    const size_t length = synth.LoopLength(music);
    return Synth::ToPcm(synth.LoopPart(music, length * part / parts, length * (part + 1) / parts));
}

std::shared_ptr<rf::AudioClip> Clip(std::string name, std::vector<int16_t> samples) {
    return rf::AudioClip::Create(std::move(name), std::move(samples), 1, kSampleRate);
}

GameSounds ToClips(EffectSamples effects, std::vector<int16_t> music) {
    GameSounds sounds;
    sounds.bounce = Clip("bounce", std::move(effects.bounce));
    sounds.ringBreak = Clip("break", std::move(effects.ringBreak));
    sounds.overpowerBreak = Clip("overpower_break", std::move(effects.overpowerBreak));
    sounds.death = Clip("dead", std::move(effects.death));
    sounds.win = Clip("win", std::move(effects.win));
    sounds.music = Clip("music", std::move(music));
    return sounds;
}

#ifdef __EMSCRIPTEN__
// The page has no threads: the sounds are made when first asked for, with no workers' code
// in its download.
GameSounds MakeSounds() {
    return ToClips(MakeEffects(), MakeMusicPart(0, 1));
}
#else
// Synthesis runs on workers once started, the effects on one and the music's halves on two more;
// the clips are made from their samples on the thread that first asks for them, so a worker
// never reaches an audio backend.
struct Synthesis {
    std::once_flag started;
    std::future<EffectSamples> effects;
    std::array<std::future<std::vector<int16_t>>, 2> music;
};

Synthesis& TheSynthesis() {
    static Synthesis synthesis;
    return synthesis;
}

GameSounds MakeSounds() {
    StartSounds();
    Synthesis& synthesis = TheSynthesis();
    std::vector<int16_t> music = synthesis.music[0].get();
    for (size_t part = 1; part < synthesis.music.size(); ++part) {
        const std::vector<int16_t> more = synthesis.music[part].get();
        music.insert(music.end(), more.begin(), more.end());
    }
    return ToClips(synthesis.effects.get(), std::move(music));
}
#endif

} // namespace

const SoundValues& AudioValues() {
    static const SoundValues values;
    return values;
}

bool SoundsOnWorkers() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

void StartSounds() {
#ifndef __EMSCRIPTEN__
    Synthesis& synthesis = TheSynthesis();
    std::call_once(synthesis.started, [&synthesis] {
        // On a thread of its own each, or made when first asked for where no thread can be
        // started (the standard library falls back to that rather than failing the load).
        constexpr std::launch kLaunch = std::launch::async | std::launch::deferred;
        // The music first: each half of it takes longer than all the effects.
        for (size_t part = 0; part < synthesis.music.size(); ++part)
            synthesis.music[part] = std::async(kLaunch, MakeMusicPart, part, synthesis.music.size());
        synthesis.effects = std::async(kLaunch, MakeEffects);
    });
#endif
}

const GameSounds& Sounds() {
    static const GameSounds sounds = MakeSounds();
    return sounds;
}

void BuildAudio(rf::Scene& scene) {
    const SoundValues& v = AudioValues();

    // Both live for the whole run (see BuildServices): a reload makes neither again.
    if (!game::SoundManager::instance) {
        rf::GameObject& effects = scene.CreateObject("SoundManager");
        effects.AddComponent<rf::AudioSource>().playOnAwake = false;
        effects.AddComponent<game::SoundManager>(
            game::SoundManagerDesc{._soundPlay = v.soundOn, .isHaptic = v.hapticOn});
    }
    if (game::BGMController::instance) return;
    // The controller comes before its source: a copy from a later load removes itself while
    // it is created, before its source would start a second run of the music.
    rf::GameObject& music = scene.CreateObject("BGMController");
    music.AddComponent<game::BGMController>(game::BGMControllerDesc{._bgmPlay = v.musicOn});
    auto& source = music.AddComponent<rf::AudioSource>();
    source.clip = Sounds().music;
    source.loop = true;
    source.playOnAwake = true;
    source.volume = v.musicVolume;
}

} // namespace content
