// The client list's activity light: ten 15 x 15 frames side by side (150 x 15), a
// round green lamp on a grey-blue ground, frame 0 fully lit with a glow, each
// following frame dimmer, frame 9 (the idle state) nearly dark. Opaque: the ground
// is part of the picture.
#include <algorithm>
#include <cmath>

#include "Picgen.h"

namespace {

const int kFrames = 10;
const int kSize = 15;

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

unsigned char Byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Colour of one sample point of a frame whose lamp burns at brightness lit (0..1).
Colour Sample(double px, double py, double lit) {
    const double cx = 7.5, cy = 7.5;
    const double rLamp = 5.2, rRim = 6.2;
    const double d = std::hypot(px - cx, py - cy);

    // Ground: grey-blue, slightly lighter at the top, with a green glow when lit.
    Colour ground = Mix(Colour{104, 112, 140}, Colour{80, 86, 112}, py / kSize);
    if (d > rRim) {
        const double glow = lit * lit * std::max(0.0, 1.0 - (d - rRim) / 3.0) * 0.6;
        return Mix(ground, Colour{90, 255, 110}, glow);
    }
    // Dark rim around the lamp.
    if (d > rLamp) return Mix(Colour{28, 36, 44}, Colour{40, 70, 48}, lit);

    // Lamp body: from the dark idle green to a bright green, lighter towards its centre.
    const Colour dark{22, 52, 30};
    const Colour bright{60, 228, 76};
    Colour body = Mix(dark, bright, lit);
    body = Mix(body, Colour{200, 255, 200}, lit * std::max(0.0, 1.0 - d / rLamp) * 0.45);
    // Reflection at the upper left, visible even when dark.
    const double hd = std::hypot(px - (cx - 1.8), py - (cy - 2.0));
    const double shine = std::max(0.0, 1.0 - hd / 2.2) * (0.25 + 0.55 * lit);
    return Mix(body, Colour{255, 255, 255}, shine);
}

wxImage DrawActivityStrip() {
    wxImage img(kFrames * kSize, kSize);
    for (int f = 0; f < kFrames; ++f) {
        // Frame 0 fully lit, frame 9 nearly dark, the steps dimming evenly.
        const double lit = 1.0 - double(f) / (kFrames - 1);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                Colour sum{0, 0, 0};
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const Colour c = Sample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, lit);
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    }
                img.SetRGB(f * kSize + x, y, Byte(sum.r / 16), Byte(sum.g / 16), Byte(sum.b / 16));
            }
        }
    }
    return img;
}

}  // namespace

PICGEN_REGISTER("client_activity.png", DrawActivityStrip);
