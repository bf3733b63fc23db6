// Pictures of the skinned controls: the default button face strip.
//
// kro_face.png, 87 x 25, three frames of 29 x 25 side by side:
//   0  normal face: rounded rectangle, diagonal slate gradient
//   1  pressed face: same outline, dark rim top/left, light rim right/bottom
//   2  hover ring: cyan ring three pixels wide, transparent inside
#include <algorithm>
#include <cmath>

#include "Picgen.h"

namespace {

constexpr int kFrameW = 29;
constexpr int kFrameH = 25;
constexpr double kRadius = 3.0;

// Coverage (0..1) of pixel (x, y) by a rounded rectangle filling w x h with
// the given corner radius, from an 8 x 8 supersample.
double Coverage(int x, int y, int w, int h, double r) {
    int inside = 0;
    for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
            const double px = x + (sx + 0.5) / 8.0, py = y + (sy + 0.5) / 8.0;
            const double cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
            const double dx = px - cx, dy = py - cy;
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    }
    return inside / 64.0;
}

// Alpha of the face outline: the outermost ring is slightly soft.
unsigned char FaceAlpha(int x, int y, int w, int h) {
    double c = Coverage(x, y, w, h, kRadius);
    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    if (edge) c *= 238.0 / 255.0;
    const long a = std::lround(c * 255.0);
    return (unsigned char)(a < 16 ? 0 : a);  // the very corner stays clear
}

unsigned char Mix(int a, int b, double t) { return (unsigned char)std::lround(a + (b - a) * t); }

// Distance (in whole pixels) from the nearest edge of the frame, following the
// rounded corners roughly: used for rims and the hover ring.
int Depth(int x, int y, int w, int h) {
    int d = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
    // Near a corner, count diagonal distance so rims bend with the outline.
    const int cx = std::min(x, w - 1 - x), cy = std::min(y, h - 1 - y);
    if (cx < 3 && cy < 3) d = std::max(0, cx + cy - 2 + (cx > 0 && cy > 0 ? 1 : 0));
    return d;
}

void DrawNormal(wxImage& img, int ox) {
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const unsigned char a = FaceAlpha(x, y, kFrameW, kFrameH);
            if (!a) continue;
            const double t = (double(x) / (kFrameW - 1) + double(y) / (kFrameH - 1)) / 2.0;
            picgen::SetPixel(img, ox + x, y, Mix(140, 67, t), Mix(140, 67, t), Mix(175, 97, t), a);
        }
    }
}

void DrawPressed(wxImage& img, int ox) {
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const unsigned char a = FaceAlpha(x, y, kFrameW, kFrameH);
            if (!a) continue;
            const double t = (double(x) / (kFrameW - 1) + double(y) / (kFrameH - 1)) / 2.0;
            unsigned char r = Mix(120, 63, t), g = Mix(120, 63, t), b = Mix(166, 101, t);
            const bool topLeft = x <= 1 || y <= 1;
            const bool bottomRight = x >= kFrameW - 2 || y >= kFrameH - 2;
            if (topLeft && !(bottomRight && (x > y + 2 || y > x + 2) && x > 1 && y > 1)) {
                // two pixels of dark rim, the outer one darkest
                const bool outer = x == 0 || y == 0;
                r = outer ? 30 : 48, g = outer ? 30 : 48, b = outer ? 40 : 62;
            } else if (bottomRight) {
                const bool outer = x == kFrameW - 1 || y == kFrameH - 1;
                r = outer ? 112 : 96, g = outer ? 112 : 96, b = outer ? 146 : 130;
            }
            picgen::SetPixel(img, ox + x, y, r, g, b, a);
        }
    }
}

void DrawHoverRing(wxImage& img, int ox) {
    static const int ringAlpha[3] = {110, 180, 70};  // strongest in its middle line
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const double cover = Coverage(x, y, kFrameW, kFrameH, kRadius);
            if (cover <= 0.0) continue;
            const int d = Depth(x, y, kFrameW, kFrameH);
            if (d > 2) continue;
            const long a = std::lround(ringAlpha[d] * std::min(1.0, cover * 1.2));
            if (a >= 16) picgen::SetPixel(img, ox + x, y, 0, 255, 255, (unsigned char)a);
        }
    }
}

wxImage DrawFaceStrip() {
    wxImage img = picgen::NewTransparent(3 * kFrameW, kFrameH);
    DrawNormal(img, 0);
    DrawPressed(img, kFrameW);
    DrawHoverRing(img, 2 * kFrameW);
    return img;
}

}  // namespace

PICGEN_REGISTER("kro_face.png", DrawFaceStrip);
