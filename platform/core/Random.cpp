#include "platform/core/Random.hpp"

#include "platform/core/Engine.hpp"

#include <utility>

namespace rf {
namespace {

uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t RotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void RandomSource::Seed(uint64_t seed) {
    uint64_t mix = seed;
    const uint64_t a = SplitMix64(mix);
    const uint64_t b = SplitMix64(mix);
    state_[0] = static_cast<uint32_t>(a);
    state_[1] = static_cast<uint32_t>(a >> 32);
    state_[2] = static_cast<uint32_t>(b);
    state_[3] = static_cast<uint32_t>(b >> 32);
    // xoshiro never leaves the all-zero state, so it must never start there.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

uint32_t RandomSource::NextU32() {
    const uint32_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const uint32_t t = state_[1] << 9;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 11);
    return result;
}

int RandomSource::Range(int minInclusive, int maxInclusive) {
    if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
    // Width minus one fits in 32 bits even for the full int range.
    const uint32_t spanMinusOne =
        static_cast<uint32_t>(static_cast<int64_t>(maxInclusive) - static_cast<int64_t>(minInclusive));
    uint32_t offset;
    if (spanMinusOne == UINT32_MAX) {
        offset = NextU32();
    } else {
        // Lemire's multiply-and-reject: exact uniformity with rarely more than one draw.
        const uint32_t span = spanMinusOne + 1;
        uint64_t product = static_cast<uint64_t>(NextU32()) * span;
        uint32_t low = static_cast<uint32_t>(product);
        if (low < span) {
            const uint32_t threshold = (0u - span) % span;
            while (low < threshold) {
                product = static_cast<uint64_t>(NextU32()) * span;
                low = static_cast<uint32_t>(product);
            }
        }
        offset = static_cast<uint32_t>(product >> 32);
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + offset);
}

float RandomSource::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    const float value = min + (max - min) * Value();
    // Rounding of the width may carry the sum just past max.
    return value > max ? max : value;
}

float RandomSource::Value() {
    // The top 24 bits fill a float's mantissa exactly, so 1.0 is never produced.
    return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f);
}

void Random::InitState(uint64_t seed) {
    Engine::Get().SeedRandom(seed);
}
int Random::Range(int minInclusive, int maxInclusive) {
    return Source().Range(minInclusive, maxInclusive);
}
float Random::Range(float minInclusive, float maxInclusive) {
    return Source().Range(minInclusive, maxInclusive);
}
float Random::Value() {
    return Source().Value();
}
RandomSource& Random::Source() {
    return Engine::Get().random();
}
RandomSource& Random::Effects() {
    return Engine::Get().effectsRandom();
}

} // namespace rf
