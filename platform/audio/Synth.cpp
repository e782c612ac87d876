#include "platform/audio/Synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace rf {
namespace {

size_t SampleCount(float seconds, int rate) {
    return size_t(std::max(0.0, std::round(double(seconds) * rate)));
}

// A tone's phase step per sample, at its first sample, and how it grows.
struct Pitch {
    double increment = 0.0;
    double ratio = 1.0;
    bool slides = false;
};

Pitch PitchOf(const Tone& tone, size_t count, int rate) {
    const double f0 = std::max(0.0f, tone.frequency);
    const double f1 = tone.endFrequency > 0.0f ? double(tone.endFrequency) : f0;
    // An exponential slide sounds like an even glide in pitch: the phase step grows by the
    // same ratio every sample, from f0 at the first sample to f1 at the last.
    const bool slides = f0 > 0.0 && f1 > 0.0 && f1 != f0 && count > 1;
    return {f0 / rate, slides ? std::pow(f1 / f0, 1.0 / double(count - 1)) : 1.0, slides};
}

// Noise holds a random value until its phase passes a whole cycle: visit(i, draws) for each of
// the first made samples, draws telling whether sample i takes a new value. One walk for
// rendering noise and for counting its draws, so the two cannot disagree.
template <class Visit>
void ForNoise(const Pitch& pitch, size_t made, Visit visit) {
    double phase = 0.0, increment = pitch.increment;
    for (size_t i = 0; i < made; ++i, increment *= pitch.ratio) {
        const double before = phase;
        phase += increment;
        visit(i, i == 0 || increment <= 0.0 || std::floor(phase) != std::floor(before));
    }
}

// The band-limited step's residual (polyBLEP): added where a waveform jumps by 2, it rounds
// the jump off over the sample either side, which keeps the harmonics above half the sample
// rate from folding back as inharmonic whistles. t: phase since the jump, 0..1; dt: phase per sample.
double StepResidual(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The same for a corner, where the slope jumps (polyBLAMP), per unit of slope change per sample.
double CornerResidual(double t, double dt) {
    if (t < dt) {
        t = t / dt - 1.0;
        return -t * t * t / 3.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt + 1.0;
        return t * t * t / 3.0;
    }
    return 0.0;
}

// A phase moved on by less than a cycle, back into 0..1: the same as subtracting its floor,
// without a library call per sample.
double Wrapped(double phase) {
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// One cycle of a periodic waveform at phase 0..1, band-limited for a phase step of dt per
// sample, with no DC offset: a square of any duty averages zero over its cycle.
float Oscillator(Waveform wave, double phase, float duty, double dt) {
    dt = std::clamp(dt, 1e-9, 0.5);
    switch (wave) {
    case Waveform::Sine:
        // In single precision: plenty for 16-bit samples, and a fraction of the start-up time.
        return std::sin(float(2.0 * std::numbers::pi * phase));
    case Waveform::Square: {
        const double high = std::clamp(double(duty), dt, 1.0 - dt);
        double value = phase < high ? 1.0 : -1.0;
        value += StepResidual(phase, dt) - StepResidual(Wrapped(phase + 1.0 - high), dt);
        return float(value - (2.0 * high - 1.0));
    }
    case Waveform::Triangle: {
        double value = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        // Its slope turns from -4 to +4 at phase 0 and back at phase 0.5.
        value += 4.0 * dt * (CornerResidual(phase, dt) - CornerResidual(Wrapped(phase + 0.5), dt));
        return float(value);
    }
    case Waveform::Saw:
        return float(2.0 * phase - 1.0 - StepResidual(phase, dt));
    case Waveform::Noise:
        break;
    }
    return 0.0f;
}

// Plain arithmetic over arrays that do not overlap, four samples at a time: the compiler
// makes each four one vector instruction (the same results as one at a time).
void ScaleByLevel(float* __restrict out, const float* __restrict level, float volume, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (size_t lane = 0; lane < 4; ++lane) out[i + lane] = out[i + lane] * volume * level[i + lane];
    for (; i < count; ++i) out[i] = out[i] * volume * level[i];
}

void SubtractLevel(float* __restrict out, const float* __restrict level, float offset, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (size_t lane = 0; lane < 4; ++lane) out[i + lane] -= offset * level[i + lane];
    for (; i < count; ++i) out[i] -= offset * level[i];
}

void Accumulate(float* __restrict to, const float* __restrict from, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (size_t lane = 0; lane < 4; ++lane) to[i + lane] += from[i + lane];
    for (; i < count; ++i) to[i] += from[i];
}

// In four running sums, so that the additions do not wait on one another.
double Sum(const std::vector<float>& values) {
    double lanes[4] = {0.0, 0.0, 0.0, 0.0};
    size_t i = 0;
    for (; i + 4 <= values.size(); i += 4)
        for (size_t lane = 0; lane < 4; ++lane) lanes[lane] += values[i + lane];
    for (; i < values.size(); ++i) lanes[0] += values[i];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// A periodic waveform's samples, its phase step growing by ratio each sample (a slide).
template <Waveform wave>
void Oscillate(float* out, size_t count, double increment, double ratio, float duty) {
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i, increment *= ratio) {
        out[i] = Oscillator(wave, phase, duty, increment);
        phase += increment;
        if (phase >= 1.0) phase -= std::floor(phase);
    }
}

// Notes up to this long are kept to be mixed again: a few of them take little memory.
constexpr float kKeptNoteSeconds = 0.5f;

} // namespace

namespace {

// An envelope fitted to one tone's duration: the stage lengths worked out once, not per sample.
struct FittedEnvelope {
    float a = 0, d = 0, r = 0, hold = 1, duration = 0, releaseStart = 0;

    FittedEnvelope(const Envelope& envelope, float length) : duration(length) {
        a = std::max(0.0f, envelope.attack), d = std::max(0.0f, envelope.decay),
        r = std::max(0.0f, envelope.release);
        const float total = a + d + r;
        if (total > duration) {
            const float shrink = duration / total;
            a *= shrink, d *= shrink, r *= shrink;
        }
        hold = std::clamp(envelope.sustain, 0.0f, 1.0f);
        releaseStart = duration - r;
    }
    float Level(float t) const {
        if (t < 0.0f || t > duration || duration <= 0.0f) return 0.0f;
        float level;
        if (a > 0.0f && t < a)
            level = t / a;
        else if (d > 0.0f && t < a + d)
            level = 1.0f - (1.0f - hold) * (t - a) / d;
        else
            level = hold;
        if (r > 0.0f && t > releaseStart) level *= std::max(0.0f, (duration - t) / r);
        return level;
    }
};

// Level(t) at each of made samples step apart, t = i * step: the same arithmetic per sample,
// a stage at a time (times never fall, so each stage is one stretch found by a binary search)
// instead of every sample testing which stage it is in.
void FillLevels(const FittedEnvelope& e, double step, float* out, size_t made) {
    const auto time = [step](size_t i) { return float(double(i) * step); };
    // The first index from `from` on whose time no longer holds `holds` (true, then false).
    const auto firstNot = [&](size_t from, auto holds) {
        size_t low = from, high = made;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (holds(time(middle)))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    if (e.duration <= 0.0f) {
        std::fill(out, out + made, 0.0f);
        return;
    }
    size_t i = 0;
    const size_t attackEnd = e.a > 0.0f ? firstNot(0, [&](float t) { return t < e.a; }) : 0;
    for (; i < attackEnd; ++i) out[i] = time(i) / e.a;
    const float decayEnd = e.a + e.d;
    const size_t decayEndIndex = e.d > 0.0f ? firstNot(i, [&](float t) { return t < decayEnd; }) : i;
    for (; i < decayEndIndex; ++i) out[i] = 1.0f - (1.0f - e.hold) * (time(i) - e.a) / e.d;
    std::fill(out + i, out + made, e.hold);
    // The release scales whichever stage it overlaps; past the end (t > duration) is silent.
    if (e.r > 0.0f)
        for (size_t j = firstNot(0, [&](float t) { return !(t > e.releaseStart); }); j < made; ++j)
            out[j] *= std::max(0.0f, (e.duration - time(j)) / e.r);
    std::fill(out + firstNot(0, [&](float t) { return !(t > e.duration); }), out + made, 0.0f);
}

} // namespace

float Envelope::Level(float t, float duration) const {
    return FittedEnvelope(*this, duration).Level(t);
}

Synth::Synth(int sampleRate, uint64_t seed) : sampleRate_(sampleRate), random_(seed) {
    if (sampleRate <= 0) throw std::invalid_argument("Synth: sample rate must be positive");
}

void Synth::Mix(const Tone& tone, std::vector<float>& mix, float startTime, bool wrap) {
    const size_t count = SampleCount(tone.duration, sampleRate_);
    if (count == 0 || mix.empty()) return;
    const size_t start = SampleCount(startTime, sampleRate_);
    // What fits: all of it on a loop, otherwise up to the end of the mix.
    const size_t made = wrap ? count : std::min(count, mix.size() - std::min(start, mix.size()));
    Shape(tone, count, made);
    AddInto(mix, start, shaped_);
}

void Synth::Shape(const Tone& tone, size_t count, size_t made) {
    // The last sample sits exactly at the tone's end, where the envelope closes.
    const double step = count > 1 ? double(tone.duration) / double(count - 1) : 0.0;
    const FittedEnvelope envelope(tone.envelope, tone.duration);
    // The scratch buffers stay with the synthesiser, so a run of notes allocates once.
    shaped_.resize(made);
    RenderWave(tone, count, made);
    // Notes played together or one after another often share their envelope and length (a
    // chord): its levels are worked out once for all of them.
    const LevelKey key{tone.envelope, tone.duration, count, made};
    if (key != levelKey_) {
        level_.resize(made);
        FillLevels(envelope, step, level_.data(), made);
        levelSum_ = Sum(level_);
        levelKey_ = key;
    }
    ScaleByLevel(shaped_.data(), level_.data(), tone.volume, made);
    // A short or sliding tone, or a few noise values, averages off zero: taking that average
    // off in the envelope's shape leaves no DC offset and still starts and ends at silence.
    const double levelSum = levelSum_, sum = Sum(shaped_);
    const float offset = float(levelSum > 0.0 ? sum / levelSum : 0.0);
    SubtractLevel(shaped_.data(), level_.data(), offset, made);
}

void Synth::AddInto(std::vector<float>& mix, size_t start, std::span<const float> samples) {
    // In runs that do not cross the mix's end, so no index is wrapped (or divided) per sample.
    size_t at = start % mix.size();
    while (!samples.empty()) {
        const size_t run = std::min(samples.size(), mix.size() - at);
        Accumulate(mix.data() + at, samples.data(), run);
        samples = samples.subspan(run);
        at = 0;
    }
}

void Synth::RenderWave(const Tone& tone, size_t count, size_t made) {
    const Pitch pitch = PitchOf(tone, count, sampleRate_);
    const bool slides = pitch.slides;
    const double ratio = pitch.ratio;
    double increment = pitch.increment;
    float* out = shaped_.data();
    if (tone.wave == Waveform::Noise) {
        float held = 0.0f;
        ForNoise(pitch, made, [&](size_t i, bool draws) {
            if (draws) held = random_.Range(-1.0f, 1.0f);
            out[i] = held;
        });
        return;
    }
    if (tone.wave == Waveform::Sine && !slides) {
        // A steady sine turns a unit vector by the same angle each sample: no sine call per
        // sample, and in double precision it stays on the circle far beyond a clip's length.
        // Two vectors a sample apart, each turned two samples' angle, so that neither waits
        // on the other.
        const double angle = 2.0 * std::numbers::pi * increment;
        const double turnCos = std::cos(2.0 * angle), turnSin = std::sin(2.0 * angle);
        double c0 = 1.0, s0 = 0.0, c1 = std::cos(angle), s1 = std::sin(angle);
        size_t i = 0;
        for (; i + 2 <= made; i += 2) {
            out[i] = float(s0);
            out[i + 1] = float(s1);
            const double nextC0 = c0 * turnCos - s0 * turnSin, nextC1 = c1 * turnCos - s1 * turnSin;
            s0 = s0 * turnCos + c0 * turnSin;
            s1 = s1 * turnCos + c1 * turnSin;
            c0 = nextC0;
            c1 = nextC1;
        }
        if (i < made) out[i] = float(s0);
        return;
    }
    // One loop per waveform, so the choice is not made again on every sample.
    switch (tone.wave) {
    case Waveform::Sine:
        return Oscillate<Waveform::Sine>(out, made, increment, ratio, tone.duty);
    case Waveform::Square:
        return Oscillate<Waveform::Square>(out, made, increment, ratio, tone.duty);
    case Waveform::Triangle:
        return Oscillate<Waveform::Triangle>(out, made, increment, ratio, tone.duty);
    case Waveform::Saw:
        return Oscillate<Waveform::Saw>(out, made, increment, ratio, tone.duty);
    case Waveform::Noise:
        break;
    }
}

std::vector<float> Synth::Render(const Tone& tone) {
    std::vector<float> samples(SampleCount(tone.duration, sampleRate_), 0.0f);
    Mix(tone, samples, 0.0f);
    return samples;
}

std::shared_ptr<AudioClip> Synth::MakeClip(std::string name, const Tone& tone) {
    return ToClip(std::move(name), Render(tone), sampleRate_);
}

std::shared_ptr<AudioClip> Synth::MakeClip(std::string name, std::span<const Tone> layers) {
    return ToClip(std::move(name), Layers(layers), sampleRate_);
}

std::shared_ptr<AudioClip> Synth::MakeLoop(std::string name, const Sequence& sequence) {
    return ToClip(std::move(name), Loop(sequence), sampleRate_);
}

std::vector<float> Synth::Layers(std::span<const Tone> layers) {
    float longest = 0.0f;
    for (const Tone& tone : layers) longest = std::max(longest, tone.duration);
    std::vector<float> mix(SampleCount(longest, sampleRate_), 0.0f);
    for (const Tone& tone : layers) Mix(tone, mix, 0.0f);
    return mix;
}

uint64_t Synth::NoiseDraws(std::span<const Tone> layers) const {
    float longest = 0.0f;
    for (const Tone& tone : layers) longest = std::max(longest, tone.duration);
    const size_t length = SampleCount(longest, sampleRate_);
    uint64_t draws = 0;
    for (const Tone& tone : layers) {
        // As Layers mixes each layer: from the start, none when the mix or the tone is empty.
        const size_t count = SampleCount(tone.duration, sampleRate_);
        if (count == 0 || length == 0) continue;
        draws += NoiseDrawsOf(tone, count, std::min(count, length));
    }
    return draws;
}

uint64_t Synth::NoiseDrawsOf(const Tone& tone, size_t count, size_t made) const {
    if (tone.wave != Waveform::Noise) return 0;
    uint64_t draws = 0;
    ForNoise(PitchOf(tone, count, sampleRate_), made, [&draws](size_t, bool draw) { draws += draw; });
    return draws;
}

void Synth::SkipNoise(uint64_t draws) {
    for (uint64_t i = 0; i < draws; ++i) random_.NextU32(); // one number a noise value
}

std::vector<float> Synth::Loop(const Sequence& sequence) {
    return LoopPart(sequence, 0, SampleCount(sequence.length, sampleRate_));
}

size_t Synth::LoopLength(const Sequence& sequence) const {
    return SampleCount(sequence.length, sampleRate_);
}

std::vector<float> Synth::LoopPart(const Sequence& sequence, size_t first, size_t end) {
    const size_t length = SampleCount(sequence.length, sampleRate_);
    end = std::min(end, length);
    first = std::min(first, end);
    std::vector<float> part(end - first, 0.0f);
    if (length == 0) return part;
    // A note's samples as they land on the loop, wrapped past its end: visit(at, offset, run)
    // for each stretch that does not cross the end, so no index is wrapped per sample.
    const auto forRuns = [length](size_t start, size_t count, auto visit) {
        size_t at = start % length;
        for (size_t offset = 0; offset < count; at = 0) {
            const size_t run = std::min(count - offset, length - at);
            visit(at, offset, run);
            offset += run;
        }
    };
    // Only what falls in this part is added: each sample still takes its notes in their order,
    // so parts made apart add up to the whole loop exactly.
    const auto addInto = [&](size_t start, std::span<const float> samples) {
        forRuns(start, samples.size(), [&](size_t at, size_t offset, size_t run) {
            const size_t from = std::max(at, first), to = std::min(at + run, end);
            if (from < to)
                Accumulate(part.data() + (from - first), samples.data() + offset + (from - at), to - from);
        });
    };
    const auto touches = [&](size_t start, size_t count) {
        bool touched = false;
        forRuns(start, count,
                [&](size_t at, size_t, size_t run) { touched |= at < end && at + run > first; });
        return touched;
    };
    // The last few short notes made, to mix again when one repeats.
    struct KeptNote {
        Tone tone;
        std::vector<float> samples; // empty until filled
    };
    std::array<KeptNote, 8> recent;
    size_t next = 0;
    for (const Note& note : sequence.notes) {
        if (note.instrument < 0 || size_t(note.instrument) >= sequence.instruments.size())
            throw std::out_of_range("Synth: note names instrument " + std::to_string(note.instrument) +
                                    " of " + std::to_string(sequence.instruments.size()));
        Tone tone = sequence.instruments[size_t(note.instrument)];
        // A note keeps its instrument's slide as a ratio of its own pitch.
        if (tone.endFrequency > 0.0f && tone.frequency > 0.0f)
            tone.endFrequency = note.frequency * tone.endFrequency / tone.frequency;
        tone.frequency = note.frequency;
        tone.duration = note.duration;
        tone.volume *= note.volume;
        const float startTime = std::fmod(std::max(0.0f, note.time), std::max(sequence.length, 1e-6f));
        const size_t start = SampleCount(startTime, sampleRate_);
        const size_t count = SampleCount(tone.duration, sampleRate_);
        if (count == 0) continue;
        if (!touches(start, count)) {
            // Not heard in this part; its noise is still drawn past, so later notes match.
            if (tone.wave == Waveform::Noise) SkipNoise(NoiseDrawsOf(tone, count, count));
            continue;
        }
        // A bass line, an arpeggio or a drum plays the same short note again and again: it is
        // made once and mixed in again from its samples (noise differs every time, so not it).
        const bool keep = tone.wave != Waveform::Noise && tone.duration <= kKeptNoteSeconds;
        const auto kept =
            keep ? std::find_if(recent.begin(), recent.end(),
                                [&](const KeptNote& k) { return !k.samples.empty() && k.tone == tone; })
                 : recent.end();
        if (kept != recent.end()) {
            addInto(start, kept->samples);
            continue;
        }
        Shape(tone, count, count);
        addInto(start, shaped_);
        if (!keep) continue;
        KeptNote& slot = recent[next++ % recent.size()];
        slot.tone = tone;
        slot.samples.assign(shaped_.begin(), shaped_.end());
    }
    return part;
}

std::shared_ptr<AudioClip> Synth::ToClip(std::string name, std::span<const float> samples, int sampleRate) {
    return AudioClip::Create(std::move(name), ToPcm(samples), 1, sampleRate);
}

std::vector<int16_t> Synth::ToPcm(std::span<const float> samples) {
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float value) {
        // Rounds half away from zero, as lround does, without a library call per sample:
        // in double the half is added exactly.
        const double scaled = double(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
        return int16_t(scaled >= 0.0 ? int(scaled + 0.5) : -int(0.5 - scaled));
    });
    return pcm;
}

float Synth::NoteFrequency(int midiNote) {
    return 440.0f * std::pow(2.0f, float(midiNote - 69) / 12.0f);
}

} // namespace rf
