// The synthesiser's output shapes: envelopes, pitch, slides, noise and seamless loops.
#include "platform/audio/Synth.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace rf;

namespace {

// Frequency estimated from upward zero crossings over the whole buffer.
double CrossingFrequency(const std::vector<float>& samples, int rate, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, samples.size());
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * rate / double(last - first);
}

float Peak(const std::vector<float>& samples, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The share of a steady tone's energy that lies off its harmonics: what folded back from
// above half the sample rate. The tone has a whole number of cycles in the buffer, so each
// true harmonic falls in exactly one bin of the transform (a multiple of `cycles`).
double FoldedShare(const std::vector<float>& samples, size_t cycles) {
    const size_t n = samples.size();
    std::vector<double> cosine(n), sine(n);
    for (size_t i = 0; i < n; ++i) {
        cosine[i] = std::cos(2.0 * std::numbers::pi * double(i) / double(n));
        sine[i] = std::sin(2.0 * std::numbers::pi * double(i) / double(n));
    }
    double total = 0.0, folded = 0.0;
    for (size_t bin = 1; bin < n / 2; ++bin) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const size_t turn = (bin * i) % n;
            re += samples[i] * cosine[turn];
            im -= samples[i] * sine[turn];
        }
        const double power = re * re + im * im;
        total += power;
        if (bin % cycles != 0) folded += power;
    }
    return folded / total;
}

TEST(Synth, EveryWaveformHasItsPitchAndItsEnvelopeClosesAtTheEnd) {
    Synth synth(44100);
    for (Waveform wave : {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw}) {
        SCOPED_TRACE(int(wave));
        Tone tone{.wave = wave,
                  .frequency = 440.0f,
                  .duration = 0.5f,
                  .volume = 0.8f,
                  .envelope = {.attack = 0.01f, .decay = 0.05f, .sustain = 0.5f, .release = 0.1f}};
        const auto samples = synth.Render(tone);
        ASSERT_EQ(samples.size(), 22050u);
        EXPECT_NEAR(CrossingFrequency(samples, 44100), 440.0, 2.0);
        EXPECT_EQ(samples.back(), 0.0f);
        EXPECT_EQ(samples.front(), 0.0f);
        // Peak near full volume just after the attack, then the sustain level.
        EXPECT_NEAR(Peak(samples, 441, 700), 0.8f, 0.05f);
        EXPECT_NEAR(Peak(samples, 8000, 12000), 0.4f, 0.02f);
    }
}

// Bright waveforms are band-limited: high notes keep nearly all their energy on their own
// harmonics instead of folding back as inharmonic tones, and carry no DC offset at any duty.
TEST(Synth, BrightWaveformsFoldBackAlmostNothingAndHaveNoOffset) {
    struct Case {
        Waveform wave;
        float duty;
        float frequency; // a whole number of cycles in the 0.1 s buffer
        double foldedAtMost;
    };
    // Drawn point by point, these fold back 2% to 8% of their energy (the triangle 0.03%).
    const Case cases[] = {
        {Waveform::Square, 0.5f, 1270.0f, 2e-3}, {Waveform::Square, 0.25f, 1270.0f, 2e-3},
        {Waveform::Square, 0.3f, 3130.0f, 5e-3}, {Waveform::Saw, 0.5f, 1270.0f, 2e-3},
        {Waveform::Saw, 0.5f, 3130.0f, 5e-3},    {Waveform::Triangle, 0.5f, 3130.0f, 5e-5},
    };
    Synth synth(44100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.wave)) + " duty " + std::to_string(c.duty) + " at " +
                     std::to_string(c.frequency) + " Hz");
        const auto samples = synth.Render({.wave = c.wave,
                                           .frequency = c.frequency,
                                           .duration = 0.1f,
                                           .volume = 1.0f,
                                           .duty = c.duty,
                                           .envelope = {.attack = 0.0f, .release = 0.0f}});
        ASSERT_EQ(samples.size(), 4410u);
        EXPECT_LT(FoldedShare(samples, size_t(c.frequency / 10.0f)), c.foldedAtMost);
        double mean = 0.0;
        for (float v : samples) mean += v;
        EXPECT_NEAR(mean / double(samples.size()), 0.0, 2e-3);
    }
}

TEST(Synth, EnvelopeShrinksToFitAShortToneAndStaysWithinRange) {
    const Envelope envelope{.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.2f};
    EXPECT_FLOAT_EQ(envelope.Level(0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(envelope.Level(0.1f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(envelope.Level(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(envelope.Level(1.0f, 1.0f), 0.0f);
    // A 0.2 s tone: every stage at half length, still reaching 1 and closing at the end.
    EXPECT_FLOAT_EQ(envelope.Level(0.05f, 0.2f), 1.0f);
    EXPECT_FLOAT_EQ(envelope.Level(0.2f, 0.2f), 0.0f);
    for (float t = 0.0f; t <= 0.2f; t += 0.001f) {
        EXPECT_GE(envelope.Level(t, 0.2f), 0.0f);
        EXPECT_LE(envelope.Level(t, 0.2f), 1.0f);
    }
}

TEST(Synth, PitchSlideGlidesFromStartToEndFrequency) {
    Synth synth(44100);
    const auto samples = synth.Render({.frequency = 880.0f,
                                       .endFrequency = 220.0f,
                                       .duration = 1.0f,
                                       .volume = 1.0f,
                                       .envelope = {.attack = 0.0f, .release = 0.0f}});
    EXPECT_NEAR(CrossingFrequency(samples, 44100, 0, 2205), 860.0, 30.0);
    EXPECT_NEAR(CrossingFrequency(samples, 44100, 41895), 225.0, 15.0);
}

TEST(Synth, NoiseIsDeterministicForASeedAndFillsTheRange) {
    const Tone noise{.wave = Waveform::Noise,
                     .frequency = 0.0f,
                     .duration = 0.1f,
                     .volume = 1.0f,
                     .envelope = {.attack = 0.0f, .release = 0.0f}};
    Synth first(44100, 7), second(44100, 7), other(44100, 8);
    const auto a = first.Render(noise);
    EXPECT_EQ(a, second.Render(noise));
    EXPECT_NE(a, other.Render(noise));
    EXPECT_GT(Peak(a, 0, a.size()), 0.9f);
    double mean = 0.0;
    for (float v : a) mean += v;
    EXPECT_NEAR(mean / double(a.size()), 0.0, 0.05);
}

TEST(Synth, SequenceLoopWrapsANoteOverTheEndAndKeepsItsLength) {
    Synth synth(8000);
    Sequence sequence;
    sequence.length = 1.0f;
    sequence.instruments.push_back(
        {.wave = Waveform::Square, .volume = 0.5f, .envelope = {.attack = 0.0f, .release = 0.0f}});
    sequence.notes.push_back({.time = 0.2f, .duration = 0.25f, .frequency = Synth::NoteFrequency(69)});
    sequence.notes.push_back({.time = 0.9f, .duration = 0.2f, .frequency = Synth::NoteFrequency(57)});
    // Two notes in unison at 0.8 each: the sum is clamped, not wrapped round.
    sequence.notes.push_back({.time = 0.5f, .duration = 0.1f, .frequency = 300.0f, .volume = 1.6f});
    sequence.notes.push_back({.time = 0.5f, .duration = 0.1f, .frequency = 300.0f, .volume = 1.6f});
    auto clip = synth.MakeLoop("theme", sequence);
    ASSERT_EQ(clip->frames(), 8000u);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);

    const auto pcm = clip->samples();
    // The loudest of the few samples around: a single one may sit on a square's edge.
    auto level = [&](float seconds) {
        int loudest = 0;
        for (size_t i = size_t(seconds * 8000) - 3; i <= size_t(seconds * 8000) + 3; ++i)
            loudest = std::max(loudest, std::abs(int(pcm[i])));
        return loudest;
    };
    EXPECT_GT(level(0.05f), 0); // the tail of the note that runs past the end
    EXPECT_EQ(level(0.15f), 0);
    EXPECT_GT(level(0.3f), 0);
    EXPECT_EQ(level(0.7f), 0);
    EXPECT_GT(level(0.95f), 0);
    EXPECT_EQ(level(0.55f), 32767);

    sequence.notes.push_back({.instrument = 3});
    EXPECT_THROW(synth.MakeLoop("bad", sequence), std::out_of_range);
}

// A note that comes back is mixed again from the samples made the first time: it must sound
// the same at each place, also where it runs over the loop's end and goes on from its start.
TEST(Synth, ARepeatedNoteSoundsTheSameWhereverItFallsInTheLoop) {
    Synth synth(8000);
    Sequence sequence;
    sequence.length = 1.0f;
    sequence.instruments.push_back(
        {.wave = Waveform::Triangle,
         .volume = 0.5f,
         .envelope = {.attack = 0.01f, .decay = 0.02f, .sustain = 0.6f, .release = 0.05f}});
    const Note note{.time = 0.1f, .duration = 0.2f, .frequency = 330.0f};
    for (float time : {0.1f, 0.5f, 0.9f}) {
        Note at = note;
        at.time = time;
        sequence.notes.push_back(at);
    }
    const auto clip = synth.MakeLoop("repeats", sequence);
    const auto pcm = clip->samples();
    ASSERT_EQ(pcm.size(), 8000u);
    const size_t length = 1600; // 0.2 s
    for (size_t i = 0; i < length; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pcm[800 + i], pcm[4000 + i]);
        ASSERT_EQ(pcm[800 + i], pcm[(7200 + i) % 8000]);
    }
    EXPECT_GT(std::abs(int(pcm[800 + 400])), 1000) << "the note is heard";
}

// A loop made in parts on synthesisers of their own, each moved past the noise of the layers
// made before it, must match one synthesiser making the layers and then the whole loop: noise
// in every part (a hat before, across and after each cut, one running over the loop's end), a
// note repeated from the kept samples, a sliding noise layer, a tone longer than the loop.
TEST(Synth, LoopPartsMadeApartMatchTheWholeLoopAfterTheSameNoise) {
    constexpr int kRate = 8000;
    const std::vector<Tone> layers{
        {.wave = Waveform::Noise, .frequency = 3000, .endFrequency = 500, .duration = 0.1f, .envelope = {}},
        {.wave = Waveform::Sine, .frequency = 200, .duration = 0.3f, .envelope = {}},
        {.wave = Waveform::Noise,
         .frequency = 0,
         .duration = 0.05f,
         .envelope = {}}, // a new value every sample
    };
    Sequence sequence;
    sequence.length = 1.0f;
    sequence.instruments = {
        {.wave = Waveform::Noise, .frequency = 2500, .volume = 0.3f, .envelope = {}},
        {.wave = Waveform::Triangle, .volume = 0.4f, .envelope = {}},
    };
    for (float time : {0.05f, 0.3f, 0.32f, 0.62f, 0.7f, 0.95f})
        sequence.notes.push_back({.time = time, .duration = 0.1f, .instrument = 0});
    for (float time : {0.0f, 0.45f, 0.9f})
        sequence.notes.push_back({.time = time, .duration = 0.2f, .frequency = 330.0f, .instrument = 1});
    sequence.notes.push_back({.time = 0.2f, .duration = 1.3f, .frequency = 110.0f, .instrument = 1});

    Synth whole(kRate);
    whole.Layers(layers);
    const std::vector<float> expected = whole.Loop(sequence);
    ASSERT_EQ(expected.size(), size_t(kRate));

    const std::vector<std::vector<size_t>> cuts{{}, {4000}, {2000, 2600, 5000}, {1, 7999}, {0, 8000}};
    for (const std::vector<size_t>& cut : cuts) {
        std::vector<size_t> bounds{0};
        bounds.insert(bounds.end(), cut.begin(), cut.end());
        bounds.push_back(expected.size());
        std::vector<float> joined;
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            Synth part(kRate);
            part.SkipNoise(part.NoiseDraws(layers));
            const std::vector<float> made = part.LoopPart(sequence, bounds[i], bounds[i + 1]);
            ASSERT_EQ(made.size(), bounds[i + 1] - bounds[i]);
            joined.insert(joined.end(), made.begin(), made.end());
        }
        SCOPED_TRACE(testing::PrintToString(cut));
        ASSERT_EQ(joined.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(joined[i], expected[i]) << "sample " << i;
    }
    // Without the skip, the hats of a part would differ: the test can tell.
    Synth unskipped(kRate);
    EXPECT_NE(unskipped.LoopPart(sequence, 0, expected.size()), expected);
}

// Samples become 16-bit by rounding half away from zero, clamped to the range.
TEST(Synth, ClipSamplesRoundToTheNearestStepAndClamp) {
    const float step = 1.0f / 32767.0f;
    const std::vector<float> samples{0.0f,         0.49f * step, 0.51f * step, -0.51f * step, 2.5f * step,
                                     -2.5f * step, 1.0f,         -1.0f,        1.5f,          -3.0f};
    const std::vector<int16_t> expected{0, 0, 1, -1, 3, -3, 32767, -32767, 32767, -32767};
    const auto clip = Synth::ToClip("steps", samples, 8000);
    EXPECT_EQ(std::vector<int16_t>(clip->samples().begin(), clip->samples().end()), expected);
}

TEST(Synth, NoteFrequenciesFollowEqualTemperament) {
    EXPECT_FLOAT_EQ(Synth::NoteFrequency(69), 440.0f);
    EXPECT_FLOAT_EQ(Synth::NoteFrequency(81), 880.0f);
    EXPECT_NEAR(Synth::NoteFrequency(60), 261.63f, 0.01f);
}

} // namespace
