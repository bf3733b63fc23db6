// Pictures of the server edition's windows: the program icon (16 x 16), the six
// frames of the animated window icon shown while the server listens (96 x 16), the
// About box's program picture (32 x 32), its toolkit badge (88 x 31) and the
// maker logo (209 x 73).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Picgen.h"

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// Source-over blend of one colour with coverage a (0..1) into the pixel.
void Blend(wxImage& img, int x, int y, Rgb c, double a) {
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight() || a <= 0) return;
    a = std::min(a, 1.0);
    const double da = img.GetAlpha(x, y) / 255.0;
    const double oa = a + da * (1 - a);
    auto mix = [&](unsigned char src, unsigned char dst) {
        return static_cast<unsigned char>(std::lround((src * a + dst * da * (1 - a)) / oa));
    };
    img.SetRGB(x, y, mix(c.r, img.GetRed(x, y)), mix(c.g, img.GetGreen(x, y)), mix(c.b, img.GetBlue(x, y)));
    img.SetAlpha(x, y, static_cast<unsigned char>(std::lround(oa * 255)));
}

void FillRect(wxImage& img, int x0, int y0, int w, int h, Rgb c, double a = 1) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Blend(img, x, y, c, a);
}

// Rounded rectangle with a smooth edge (coverage sampled 4 x 4 per pixel) and a
// vertical gradient from top to bottom colour.
void RoundRect(wxImage& img, double x0, double y0, double w, double h, double rad, Rgb top, Rgb bottom) {
    for (int y = int(y0); y < int(std::ceil(y0 + h)); ++y) {
        const double t = h > 1 ? (y - y0) / (h - 1) : 0;
        Rgb c{static_cast<unsigned char>(top.r + (bottom.r - top.r) * t),
              static_cast<unsigned char>(top.g + (bottom.g - top.g) * t),
              static_cast<unsigned char>(top.b + (bottom.b - top.b) * t)};
        for (int x = int(x0); x < int(std::ceil(x0 + w)); ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double cx = std::clamp(px, x0 + rad, x0 + w - rad);
                    const double cy = std::clamp(py, y0 + rad, y0 + h - rad);
                    if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= rad * rad && px >= x0 && px <= x0 + w &&
                        py >= y0 && py <= y0 + h)
                        ++inside;
                }
            Blend(img, x, y, c, inside / 16.0);
        }
    }
}

// A line of width wid, anti-aliased by distance to the segment.
void Line(wxImage& img, double x0, double y0, double x1, double y1, double wid, Rgb c) {
    const int minx = int(std::floor(std::min(x0, x1) - wid)), maxx = int(std::ceil(std::max(x0, x1) + wid));
    const int miny = int(std::floor(std::min(y0, y1) - wid)), maxy = int(std::ceil(std::max(y0, y1) + wid));
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
            const double d = std::sqrt(ex * ex + ey * ey);
            Blend(img, x, y, c, std::clamp(wid / 2 + 0.5 - d, 0.0, 1.0));
        }
}

// Colour of a meter segment by its height (0 bottom .. 1 top): green, yellow, red.
Rgb MeterColour(double level) {
    if (level > 0.8) return {235, 60, 50};
    if (level > 0.6) return {240, 210, 60};
    return {70, 210, 90};
}

// The program's emblem: a dark rounded tile, a meter of bars whose heights are
// given (0..1), and a loudness trace across it. Drawn at any size.
void Emblem(wxImage& img, int ox, int size, const double* bars, int nbars, double tracePhase) {
    const double s = size / 16.0;
    RoundRect(img, ox + 0.5 * s, 0.5 * s, 15 * s, 15 * s, 3 * s, {70, 70, 110}, {30, 30, 46});
    // Whole-pixel geometry, so bars and their segments keep visible gaps even at
    // 16 x 16.
    const int inner = int(std::lround(2.5 * s));
    const int bottom = int(std::lround(13.5 * s)), top = int(std::lround(3 * s));
    const int pitch = (size - 2 * inner) / nbars;
    const int barW = pitch - std::max(1, pitch / 4);
    const int x0 = ox + (size - pitch * nbars + (pitch - barW)) / 2;
    const int segPitch = std::max(2, int(std::lround(1.6 * s)));
    const int segH = segPitch - std::max(1, segPitch / 4);
    const int segs = (bottom - top) / segPitch;
    for (int i = 0; i < nbars; ++i) {
        const int lit = int(std::lround(segs * bars[i]));
        for (int k = 0; k < lit; ++k) {
            const int yb = bottom - k * segPitch;
            FillRect(img, x0 + i * pitch, yb - segH, barW, segH, MeterColour((k + 0.5) / segs));
        }
    }
    // Loudness trace: a soft wave in cyan over the bars.
    double px = ox + inner, py = 0;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        const double x = ox + inner + t * (size - 2 * inner);
        const double y = (5.5 + 1.6 * std::sin(t * 6.283 * 1.3 + tracePhase)) * s;
        if (i > 0) Line(img, px, py, x, y, std::max(1.0, 0.9 * s), {120, 230, 255});
        px = x;
        py = y;
    }
}

wxImage ProgramIcon16() {
    wxImage img = picgen::NewTransparent(16, 16);
    const double bars[] = {0.55, 0.8, 0.95, 0.7};
    Emblem(img, 0, 16, bars, 4, 0.0);
    return img;
}

wxImage ProgramPicture32() {
    wxImage img = picgen::NewTransparent(32, 32);
    const double bars[] = {0.45, 0.7, 0.9, 1.0, 0.75, 0.55};
    Emblem(img, 0, 32, bars, 6, 0.0);
    return img;
}

// Six frames of the animated icon: the meter's bars rise and fall in turn and the
// trace moves on, so the window icon shows that the server listens.
wxImage AnimatedIconStrip() {
    wxImage img = picgen::NewTransparent(96, 16);
    for (int f = 0; f < 6; ++f) {
        double bars[4];
        for (int i = 0; i < 4; ++i) bars[i] = 0.45 + 0.5 * (0.5 + 0.5 * std::sin((f - i) * 6.283 / 6));
        Emblem(img, f * 16, 16, bars, 4, f * 6.283 / 6);
    }
    return img;
}

// A 5 x 7 pixel font for the logos' upper-case words. Each glyph row is 5 bits,
// the most significant bit on the left.
const unsigned char* Glyph(char ch) {
    static const struct {
        char ch;
        unsigned char rows[7];
    } font[] = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
        {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
        {'E', {31, 16, 16, 30, 16, 16, 31}}, {'G', {14, 17, 16, 23, 17, 17, 15}},
        {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
        {'L', {16, 16, 16, 16, 16, 16, 31}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
        {'O', {14, 17, 17, 17, 17, 17, 14}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
        {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
        {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
        {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
        {'3', {30, 1, 1, 14, 1, 1, 30}},     {'.', {0, 0, 0, 0, 0, 12, 12}},
        {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& g : font)
        if (g.ch == ch) return g.rows;
    return font[sizeof(font) / sizeof(font[0]) - 1].rows;
}

int TextWidth(const char* text, int scale) { return int(std::strlen(text)) * 6 * scale - scale; }

void Text(wxImage& img, int x, int y, const char* text, int scale, Rgb c) {
    for (const char* p = text; *p; ++p, x += 6 * scale) {
        const unsigned char* rows = Glyph(*p);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[r] & (16 >> col)) FillRect(img, x + col * scale, y + r * scale, scale, scale, c);
    }
}

// Badge crediting the toolkit the program is built with.
wxImage ToolkitBadge() {
    wxImage img = picgen::NewTransparent(88, 31);
    RoundRect(img, 0.5, 0.5, 87, 30, 4, {250, 250, 250}, {215, 220, 230});
    RoundRect(img, 2.5, 2.5, 83, 26, 3, {255, 255, 255}, {236, 239, 245});
    Text(img, (88 - TextWidth("BUILT WITH", 1)) / 2, 4, "BUILT WITH", 1, {90, 90, 110});
    // Three coloured squares before the toolkit's name.
    const Rgb sq[] = {{220, 60, 50}, {60, 160, 70}, {50, 100, 210}};
    for (int i = 0; i < 3; ++i) FillRect(img, 6 + i * 5, 15, 4, 4, sq[i]);
    for (int i = 0; i < 3; ++i) FillRect(img, 8 + i * 5, 20, 4, 4, sq[2 - i]);
    Text(img, 24, 16, "WXWIDGETS", 1, {40, 40, 60});
    return img;
}

// Maker logo: the emblem at 64 x 64, the name in large letters and a subtitle.
wxImage MakerLogo() {
    wxImage img = picgen::NewTransparent(209, 73);
    RoundRect(img, 0.5, 0.5, 208, 72, 8, {44, 44, 68}, {24, 24, 36});
    const double bars[] = {0.4, 0.65, 0.85, 1.0, 0.8, 0.6, 0.45};
    wxImage emblem = picgen::NewTransparent(64, 64);
    Emblem(emblem, 0, 64, bars, 7, 0.8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Blend(img, 5 + x, 5 + y, {emblem.GetRed(x, y), emblem.GetGreen(x, y), emblem.GetBlue(x, y)},
                  emblem.GetAlpha(x, y) / 255.0);
    Text(img, 78, 14, "VARNEL", 3, {255, 255, 220});
    Text(img, 79, 48, "LOUDNESS LOGGING", 1, {120, 230, 255});
    // A thin rule between name and subtitle, fading to the right.
    for (int x = 78; x < 200; ++x) Blend(img, x, 41, {120, 230, 255}, 1.0 - (x - 78) / 140.0);
    return img;
}

}  // namespace

PICGEN_REGISTER("app_icon16.png", ProgramIcon16);
PICGEN_REGISTER("app_icon32.png", ProgramPicture32);
PICGEN_REGISTER("app_icon_anim.png", AnimatedIconStrip);
PICGEN_REGISTER("about_toolkit.png", ToolkitBadge);
PICGEN_REGISTER("about_maker.png", MakerLogo);
