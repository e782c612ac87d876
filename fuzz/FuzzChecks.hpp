#pragma once
// What every fuzz target checks beyond the sanitizers: a refusal is one printable line of
// bounded length, and a read file's values keep the documented bounds.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// Stops the run with a finding libFuzzer keeps.
inline void Require(bool holds, const char* what, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s: %.*s\n", what,
                 int(detail.size() > 300 ? 300 : detail.size()), detail.data());
    std::abort();
}

// A fault message: at most a few kilobytes (paths of hostile keys included), one line, nothing
// unprintable.
inline void RequireShortMessage(std::string_view message) {
    Require(!message.empty() && message.size() <= 8192, "a message of bounded length", message);
    for (const char c : message)
        Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a message without control characters",
                message);
}

} // namespace fuzz
