// Pictures of the plot panel: the two zoom-button strips (plus and minus, four
// 13 x 13 frames each: normal, pressed, disabled, disabled toggled) and the
// three 16 x 16 cursors of the curve area (grab hand, magnifier, cross-hair).
#include <algorithm>
#include <cmath>

#include "Picgen.h"

namespace {

constexpr int kFace = 13;

// Fraction of the pixel (x, y) inside a circle, by 4 x 4 supersampling.
double Coverage(int x, int y, double cx, double cy, double r) {
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4.0 - cx, py = y + (sy + 0.5) / 4.0 - cy;
            if (px * px + py * py <= r * r) ++in;
        }
    return in / 16.0;
}

enum class Sign { Plus, Minus };

// One circular face at (ox, 0). shade: +1 light at the top left, -1 reversed
// (pressed); grey: the disabled look.
void DrawFace(wxImage& img, int ox, Sign sign, int shade, bool grey) {
    const double c = (kFace - 1) / 2.0 + 0.5;  // centre of the 13 x 13 cell
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            const double cover = Coverage(x, y, c, c, 6.4);
            if (cover <= 0) continue;
            const double inner = Coverage(x, y, c, c, 5.4);
            // Diagonal gradient: t = 0 at the top left, 1 at the bottom right.
            double t = (x + y) / double(2 * (kFace - 1));
            if (shade < 0) t = 1.0 - t;
            int face;
            if (grey)
                face = int(235 - 35 * t);
            else
                face = int(255 - 105 * t);
            const int rim = grey ? 160 : 90;
            const int v = int(face * inner + rim * (1.0 - inner) + 0.5);
            picgen::SetPixel(img, ox + x, y, v, v, v, (unsigned char)std::lround(255 * cover));
        }
    const unsigned char s = grey ? 128 : 0;
    for (int i = 3; i <= 9; ++i) {
        picgen::SetPixel(img, ox + i, 6, s, s, s);
        if (sign == Sign::Plus) picgen::SetPixel(img, ox + 6, i, s, s, s);
    }
}

wxImage ZoomStrip(Sign sign) {
    wxImage img = picgen::NewTransparent(4 * kFace, kFace);
    DrawFace(img, 0, sign, +1, false);
    DrawFace(img, kFace, sign, -1, false);
    DrawFace(img, 2 * kFace, sign, +1, true);
    DrawFace(img, 3 * kFace, sign, -1, true);
    return img;
}

// A 16 x 16 cursor from a shape: inside pixels white, the 8-neighbourhood
// border around the shape black.
template <class Inside>
wxImage OutlinedShape(Inside inside) {
    wxImage img = picgen::NewTransparent(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (inside(x, y)) {
                picgen::SetPixel(img, x, y, 255, 255, 255);
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    if ((dx || dy) && x + dx >= 0 && y + dy >= 0 && x + dx < 16 && y + dy < 16 &&
                        inside(x + dx, y + dy) && (dx == 0 || dy == 0))
                        edge = true;
            if (edge) picgen::SetPixel(img, x, y, 0, 0, 0);
        }
    return img;
}

wxImage GrabCursor() {
    // An open hand: four fingers over a palm, fingers separated by black lines.
    return OutlinedShape([](int x, int y) {
        static const int fingerTop[4] = {4, 2, 2, 4};
        for (int i = 0; i < 4; ++i) {
            const int fx = 3 + 3 * i;
            if ((x == fx || x == fx + 1) && y >= fingerTop[i] && y <= 8) return true;
        }
        if (y >= 8 && y <= 13 && x >= 3 && x <= 13) {
            if (y == 13 && (x == 3 || x == 13)) return false;  // rounded bottom corners
            return true;
        }
        return x == 2 && y >= 9 && y <= 11;  // the thumb's root
    });
}

wxImage ZoomCursor() {
    wxImage img = picgen::NewTransparent(16, 16);
    const double cx = 6.5, cy = 6.5;
    auto lens = [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        return d;
    };
    auto handle = [](int x, int y) {
        // Distance from the segment (10, 10) .. (14.5, 14.5).
        const double px = x + 0.5, py = y + 0.5;
        const double t = std::clamp(((px - 10) + (py - 10)) / 2.0, 0.0, 4.5);
        const double qx = 10 + t, qy = 10 + t;
        return std::hypot(px - qx, py - qy);
    };
    // White rim first, then the black lines over it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double d = lens(x, y);
            if ((d >= 3.3 && d <= 6.1) || handle(x, y) <= 2.0) picgen::SetPixel(img, x, y, 255, 255, 255);
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double d = lens(x, y);
            if ((d >= 4.0 && d <= 5.2) || handle(x, y) <= 1.1) picgen::SetPixel(img, x, y, 0, 0, 0);
        }
    for (int i = 4; i <= 8; ++i) {
        picgen::SetPixel(img, i, 6, 0, 0, 0);
        picgen::SetPixel(img, 6, i, 0, 0, 0);
    }
    return img;
}

wxImage CrossCursor() {
    wxImage img = picgen::NewTransparent(16, 16);
    for (int i = 0; i <= 14; ++i) {
        picgen::SetPixel(img, 7, i, 255, 255, 255);
        picgen::SetPixel(img, i, 7, 255, 255, 255);
    }
    return img;
}

}  // namespace

PICGEN_REGISTER("plot_zoom_plus.png", [] { return ZoomStrip(Sign::Plus); });
PICGEN_REGISTER("plot_zoom_minus.png", [] { return ZoomStrip(Sign::Minus); });
PICGEN_REGISTER("plot_cursor_grab.png", GrabCursor);
PICGEN_REGISTER("plot_cursor_zoom.png", ZoomCursor);
PICGEN_REGISTER("plot_cursor_cross.png", CrossCursor);
