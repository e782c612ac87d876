#pragma once
// Builds the game's sounds at start-up from a few oscillators instead of recorded files:
// tones (sine, square, triangle, saw, noise) shaped by an ADSR envelope and an optional
// pitch slide, layered into effects, and sequences of notes rendered into a seamless loop.
// The same settings and seed always give the same samples.
#include "platform/audio/AudioClip.hpp"
#include "platform/core/Random.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rf {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Times in seconds, sustain as a level 0..1. When attack + decay + release exceed a tone's
// duration, all three shrink in proportion; the release always ends at the tone's end.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.05f;

    float Level(float t, float duration) const;
    bool operator==(const Envelope&) const = default;
};

struct Tone {
    Waveform wave = Waveform::Sine;
    float frequency = 440.0f;  // Hz; for noise, how often a new value is drawn (0: every sample)
    float endFrequency = 0.0f; // Hz at the end of an exponential slide; 0 keeps frequency
    float duration = 0.2f;
    float volume = 0.5f;
    float duty = 0.5f; // square: the fraction of each cycle spent high
    Envelope envelope;
    bool operator==(const Tone&) const = default;
};

struct Note {
    float time = 0.0f; // start, seconds into the loop
    float duration = 0.25f;
    float frequency = 440.0f;
    float volume = 1.0f; // scales the instrument's volume
    int instrument = 0;  // index into Sequence::instruments
};

// A music loop: notes played by instruments; a note running past the end wraps to the
// start, so the clip loops without a seam.
struct Sequence {
    float length = 2.0f;
    std::vector<Tone> instruments;
    std::vector<Note> notes;
};

class Synth {
public:
    explicit Synth(int sampleRate = 44100, uint64_t seed = 0x52494e47u);

    int sampleRate() const { return sampleRate_; }

    // Samples of one tone, -1..1; exactly round(duration × rate) of them.
    std::vector<float> Render(const Tone& tone);
    // Adds a tone into mix starting at startTime; with wrap, what runs past the end continues
    // from the start (mix is never resized).
    void Mix(const Tone& tone, std::vector<float>& mix, float startTime, bool wrap = false);

    // Layers start together; the mix lasts as long as the longest.
    std::vector<float> Layers(std::span<const Tone> layers);
    std::vector<float> Loop(const Sequence& sequence);
    // Samples first..end-1 of Loop(sequence), for parts made on several threads (each by a
    // synthesiser of its own, started where this one would be at the loop's start).
    std::vector<float> LoopPart(const Sequence& sequence, size_t first, size_t end);
    size_t LoopLength(const Sequence& sequence) const;
    // How many random values Layers(layers) draws for its noise; SkipNoise moves this
    // synthesiser's noise on by that many, so that a second synthesiser can make the sound
    // that follows those layers (on another thread) exactly as this one would after them.
    uint64_t NoiseDraws(std::span<const Tone> layers) const;
    void SkipNoise(uint64_t draws);

    std::shared_ptr<AudioClip> MakeClip(std::string name, const Tone& tone);
    std::shared_ptr<AudioClip> MakeClip(std::string name, std::span<const Tone> layers);
    std::shared_ptr<AudioClip> MakeLoop(std::string name, const Sequence& sequence);

    // Mono 16-bit clip from -1..1 samples (clamped).
    static std::shared_ptr<AudioClip> ToClip(std::string name, std::span<const float> samples,
                                             int sampleRate);
    // The 16-bit samples such a clip holds, so they can be made away from the clip's thread.
    static std::vector<int16_t> ToPcm(std::span<const float> samples);
    // Equal temperament, A4 = MIDI note 69 = 440 Hz.
    static float NoteFrequency(int midiNote);

private:
    // The first made of a tone's count samples, as they are added to a mix, into shaped_.
    void Shape(const Tone& tone, size_t count, size_t made);
    // The random values the first made of a tone's count samples draw (none unless noise).
    uint64_t NoiseDrawsOf(const Tone& tone, size_t count, size_t made) const;
    // The tone's raw waveform, -1..1, into shaped_ (made of its count samples).
    void RenderWave(const Tone& tone, size_t count, size_t made);
    // Adds samples into mix from start on, continuing from its beginning past its end.
    static void AddInto(std::vector<float>& mix, size_t start, std::span<const float> samples);

    int sampleRate_;
    RandomSource random_;
    // What level_ holds the envelope of.
    struct LevelKey {
        Envelope envelope{.attack = -1.0f}; // matches no tone
        float duration = 0.0f;
        size_t count = 0, made = 0;
        bool operator==(const LevelKey&) const = default;
    };

    std::vector<float> shaped_, level_;
    LevelKey levelKey_;
    double levelSum_ = 0.0;
};

} // namespace rf
