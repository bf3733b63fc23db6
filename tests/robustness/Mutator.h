// Seeded byte mutations shared by the robustness tests. Every run with the same
// seed produces the same inputs, so a failure reproduces from the seed and the
// iteration in the failure's trace.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace robust {

// The test's fixed seed, or VARNEL_FUZZ_SEED plus it when that is set: a way to
// explore other inputs by hand without changing what CI runs.
inline uint32_t Seed(uint32_t fixed) {
    const char* extra = std::getenv("VARNEL_FUZZ_SEED");
    return extra ? fixed + static_cast<uint32_t>(std::strtoul(extra, nullptr, 10)) : fixed;
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_rng(seed) {}

    // Uniform in [lo, hi].
    uint32_t Between(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(m_rng); }
    bool OneIn(uint32_t n) { return Between(0, n - 1) == 0; }
    uint8_t Byte() { return static_cast<uint8_t>(Between(0, 255)); }

    std::string RandomBytes(size_t count) {
        std::string s(count, '\0');
        for (char& c : s) c = static_cast<char>(Byte());
        return s;
    }

    // Bytes that parsers treat specially: field and line separators, zero,
    // extremes of signed and unsigned bytes.
    uint8_t InterestingByte() {
        static const uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, '|', ':', ';', '\r', '\n', ' ', '0', '9', '@', '<', '>', '&'};
        return kBytes[Between(0, sizeof kBytes - 1)];
    }

    // One to `maxEdits` edits anywhere in s: overwritten bytes, interesting bytes,
    // 32-bit extremes written over length and count fields, inserted or deleted
    // runs, a cut end.
    void Mutate(std::string& s, uint32_t maxEdits = 4) {
        const uint32_t edits = Between(1, maxEdits);
        for (uint32_t e = 0; e < edits; ++e) {
            const size_t at = s.empty() ? 0 : Between(0, static_cast<uint32_t>(s.size() - 1));
            switch (Between(0, 6)) {
            case 0:
                if (!s.empty()) s[at] = static_cast<char>(Byte());
                break;
            case 1:
                if (!s.empty()) s[at] = static_cast<char>(InterestingByte());
                break;
            case 2:
                if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1u << Between(0, 7)));
                break;
            case 3: {  // a 32-bit little-endian extreme
                static const uint32_t kWords[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x10000u, 0x10001u, 255u, 256u};
                const uint32_t w = kWords[Between(0, sizeof kWords / sizeof kWords[0] - 1)];
                for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
                break;
            }
            case 4:
                s.insert(at, RandomBytes(Between(1, 16)));
                break;
            case 5:
                if (!s.empty()) s.erase(at, Between(1, 16));
                break;
            default:
                if (!s.empty()) s.resize(at);
                break;
            }
        }
    }

    std::mt19937& Engine() { return m_rng; }

private:
    std::mt19937 m_rng;
};

}  // namespace robust
