// Protocol-file bytes built by hand from the file layout (little-endian counts,
// length-prefixed strings, 0-based month, records filled with blanks to the
// record width), so that the viewer's tests never write their input through the
// code they test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ldf {

inline void U8(std::string& b, uint8_t v) { b.push_back(static_cast<char>(v)); }
inline void U32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Str(std::string& b, const std::string& s) {
    U32(b, static_cast<uint32_t>(s.size()));
    b += s;
}

// Record width: 5 characters per value (4 for type 3) and a separator between
// neighbouring values.
inline int RecordWidth(const std::vector<uint8_t>& types, int k) {
    int w = 0;
    for (uint8_t t : types) w += (t == 3 ? 4 : 5) * k;
    return w + k * static_cast<int>(types.size()) - 1;
}

// Record heads without texts: time fields in range and false text counts, drawn
// from width + 1 .. maxCount, as a badly damaged or hostile file holds them. A
// count may lead onto another head or run past the end of the file.
inline std::string FalseHeads(size_t count, int width, uint32_t maxCount, uint32_t seed = 1946) {
    std::string b;
    b.reserve(count * 11);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (size_t i = 0; i < count; ++i) {
        U8(b, static_cast<uint8_t>(next() % 24));
        U8(b, static_cast<uint8_t>(next() % 60));
        U8(b, static_cast<uint8_t>(next() % 60));
        U32(b, next() % 1000);
        U32(b, static_cast<uint32_t>(width) + 1 + next() % (maxCount - static_cast<uint32_t>(width)));
    }
    return b;
}

struct File {
    std::string name = "Studio1";
    uint8_t mode = 0, sender = 0, integration = 0, k = 1;
    std::vector<uint8_t> types = {0, 3};
    int width = -1;                    // -1: from the types
    int64_t countOverride = -1;        // -1: the number of records added
    std::vector<std::string> records;  // record bytes

    int W() const { return width >= 0 ? width : RecordWidth(types, k); }

    // One record; the text is filled with blanks to the width (a longer text is
    // stored whole, as the server does).
    void Add(int h, int m, int s, uint32_t ms, std::string text) {
        if (static_cast<int>(text.size()) < W()) text.append(W() - text.size(), ' ');
        std::string r;
        U8(r, static_cast<uint8_t>(h));
        U8(r, static_cast<uint8_t>(m));
        U8(r, static_cast<uint8_t>(s));
        U32(r, ms);
        Str(r, text);
        records.push_back(r);
    }
    void AddMs(uint32_t msOfDay, const std::string& text) {
        uint32_t s = msOfDay / 1000;
        Add(s / 3600, (s / 60) % 60, s % 60, msOfDay % 1000, text);
    }

    std::string Header() const {
        std::string b;
        U32(b, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
        U8(b, static_cast<uint8_t>(W()));
        Str(b, "1946FCCC-9659-4fc6-8DB9-81BFC94D730C");
        U8(b, 2);
        Str(b, name);
        U32(b, 2015);
        U8(b, 4);  // May
        U8(b, 3);
        U8(b, 14);
        U8(b, 5);
        U8(b, 9);
        U32(b, 48000);
        U8(b, k);
        U8(b, mode);
        U8(b, sender);
        U8(b, integration);
        U8(b, static_cast<uint8_t>(types.size()));
        for (uint8_t t : types) U8(b, t);
        Str(b, "");
        return b;
    }
    std::string Bytes() const {
        std::string b = Header();
        for (const std::string& r : records) b += r;
        return b;
    }
};

}  // namespace ldf
