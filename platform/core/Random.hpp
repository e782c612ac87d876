#pragma once

#include <cstdint>

namespace rf {

// A small deterministic generator (xoshiro128**, seeded through splitmix64). Every build draws
// the same sequence for one seed, which standard-library distributions do not promise.
class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    // Uniform over [min, max], both ends included, without modulo bias; swaps reversed bounds.
    int Range(int minInclusive, int maxInclusive);
    // Uniform in [min, max]; swaps reversed bounds.
    float Range(float min, float max);
    // Uniform in [0, 1).
    float Value();

private:
    uint32_t state_[4];
};

// The game's random source: the one of the engine the facades reach (Engine::TryGet), so every
// draw of a run comes from the engine's seed. Meant for the frame thread, which is the only one
// with an engine; a worker thread keeps its own RandomSource seeded from this one. Throws
// std::logic_error when this thread has no engine.
class Random {
public:
    static void InitState(uint64_t seed);
    static int Range(int minInclusive, int maxInclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float Value();
    static RandomSource& Source();
    // The stream of what is only shown (particles): seeded with the game's stream, so a seed
    // still repeats a run exactly, but apart from it, so an effect never changes which tower
    // or bounce the game draws next.
    static RandomSource& Effects();
};

} // namespace rf
