// Pictures of the log viewer.
//
// viewer_choice_face.png, 87 x 25, three frames of 29 x 25 side by side with
// square corners: 0 normal face (grey-violet gradient), 1 pressed (lighter),
// 2 highlight (dark face with a cyan border).
//
// viewer_icons.png, 325 x 25, thirteen icons of 25 x 25 on a transparent ground:
//   0 page with magnifier (print preview)    1 printer (print)
//   2 "Sync" over an arrow 1 to 2            3 "Sync" over an arrow 2 to 1
//   4 curve over a double arrow (select time range)
//   5 dotted frame with a double arrow (selection tool)
//   6 magnifier (zoom tool)                  7 magnifier over a curve and double arrow
//   8 magnifier, double arrow and 1          9 the same with 2
//  10 red cross                             11 curve with an arrow (add file)
//  12 small downward triangle (the choice's mark)
#include <cmath>
#include <cstdlib>

#include "Picgen.h"

namespace {

struct Rgb {
    unsigned char r, g, b;
};
const Rgb kInk{255, 255, 220};
const Rgb kDark{40, 40, 60};
const Rgb kPaper{250, 250, 250};
const Rgb kCurve{0, 255, 128};
const Rgb kRed{230, 30, 30};

void Dot(wxImage& img, int x, int y, Rgb c, unsigned char a = 255) { picgen::SetPixel(img, x, y, c.r, c.g, c.b, a); }

void Line(wxImage& img, int x0, int y0, int x1, int y1, Rgb c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Dot(img, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Fill(wxImage& img, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Dot(img, x, y, c);
}

void Frame(wxImage& img, int x0, int y0, int x1, int y1, Rgb c, bool dotted = false) {
    for (int x = x0; x <= x1; ++x)
        if (!dotted || (x - x0) % 2 == 0) {
            Dot(img, x, y0, c);
            Dot(img, x, y1, c);
        }
    for (int y = y0; y <= y1; ++y)
        if (!dotted || (y - y0) % 2 == 0) {
            Dot(img, x0, y, c);
            Dot(img, x1, y, c);
        }
}

void Ring(wxImage& img, int cx, int cy, double r, Rgb c) {
    for (int y = cy - int(r) - 2; y <= cy + int(r) + 2; ++y)
        for (int x = cx - int(r) - 2; x <= cx + int(r) + 2; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (std::fabs(d - r) < 0.7) Dot(img, x, y, c);
        }
}

void Magnifier(wxImage& img, int ox, int cx, int cy, int r) {
    Ring(img, ox + cx, cy, r, kInk);
    for (int k = 0; k < 2; ++k) Line(img, ox + cx + r - 1 + k, cy + r, ox + cx + r + 4 + k, cy + r + 5, kInk);
}

// A double arrow from x0 to x1 on row y.
void DoubleArrow(wxImage& img, int x0, int x1, int y, Rgb c) {
    Line(img, x0, y, x1, y, c);
    Line(img, x0, y, x0 + 2, y - 2, c);
    Line(img, x0, y, x0 + 2, y + 2, c);
    Line(img, x1, y, x1 - 2, y - 2, c);
    Line(img, x1, y, x1 - 2, y + 2, c);
}

void Arrow(wxImage& img, int x0, int x1, int y, Rgb c) {
    Line(img, x0, y, x1, y, c);
    const int s = x1 > x0 ? -1 : 1;
    Line(img, x1, y, x1 + 2 * s, y - 2, c);
    Line(img, x1, y, x1 + 2 * s, y + 2, c);
}

void Curve(wxImage& img, int x0, int x1, int yMid, int amp, Rgb c) {
    int px = x0, py = yMid;
    for (int x = x0; x <= x1; ++x) {
        const int y = yMid - int(std::lround(amp * std::sin((x - x0) * 0.6)));
        Line(img, px, py, x, y, c);
        px = x;
        py = y;
    }
}

// A 3 x 5 pixel font for the few characters the icons use.
void Glyph(wxImage& img, int x, int y, char ch, Rgb c) {
    static const struct {
        char ch;
        const char* rows[5];
    } font[] = {
        {'S', {"###", "#..", "###", "..#", "###"}}, {'y', {"#.#", "#.#", "###", "..#", "##."}},
        {'n', {"...", "##.", "#.#", "#.#", "#.#"}}, {'c', {"...", "###", "#..", "#..", "###"}},
        {'1', {".#.", "##.", ".#.", ".#.", "###"}}, {'2', {"##.", "..#", ".#.", "#..", "###"}},
    };
    for (const auto& g : font) {
        if (g.ch != ch) continue;
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 3; ++k)
                if (g.rows[r][k] == '#') Dot(img, x + k, y + r, c);
    }
}

void Text(wxImage& img, int x, int y, const char* s, Rgb c) {
    for (; *s; ++s, x += 4) Glyph(img, x, y, *s, c);
}

wxImage DrawIcons() {
    wxImage img = picgen::NewTransparent(325, 25);
    auto ox = [](int i) { return i * 25; };
    // 0 print preview
    Fill(img, ox(0) + 4, 3, ox(0) + 15, 20, kPaper);
    Frame(img, ox(0) + 4, 3, ox(0) + 15, 20, kDark);
    for (int y = 6; y <= 12; y += 3) Line(img, ox(0) + 6, y, ox(0) + 13, y, kDark);
    Magnifier(img, ox(0), 15, 14, 4);
    // 1 printer
    Fill(img, ox(1) + 7, 3, ox(1) + 17, 9, kPaper);
    Fill(img, ox(1) + 3, 9, ox(1) + 21, 17, kInk);
    Frame(img, ox(1) + 3, 9, ox(1) + 21, 17, kDark);
    Fill(img, ox(1) + 7, 15, ox(1) + 17, 21, kPaper);
    Frame(img, ox(1) + 7, 15, ox(1) + 17, 21, kDark);
    Dot(img, ox(1) + 19, 11, kCurve);
    // 2 and 3 synchronise
    for (int i : {2, 3}) {
        Text(img, ox(i) + 5, 3, "Sync", kInk);
        Glyph(img, ox(i) + 3, 13, '1', kInk);
        Glyph(img, ox(i) + 19, 13, '2', kInk);
        if (i == 2) Arrow(img, ox(i) + 8, ox(i) + 16, 15, kCurve);
        else Arrow(img, ox(i) + 16, ox(i) + 8, 15, kCurve);
    }
    // 4 select time range
    Curve(img, ox(4) + 3, ox(4) + 21, 9, 4, kCurve);
    DoubleArrow(img, ox(4) + 3, ox(4) + 21, 19, kInk);
    // 5 selection tool
    Frame(img, ox(5) + 3, 4, ox(5) + 21, 20, kInk, true);
    DoubleArrow(img, ox(5) + 6, ox(5) + 18, 12, kInk);
    // 6 zoom tool
    Magnifier(img, ox(6), 10, 10, 6);
    // 7 zoom to time range
    Curve(img, ox(7) + 2, ox(7) + 22, 16, 3, kCurve);
    Magnifier(img, ox(7), 9, 8, 5);
    DoubleArrow(img, ox(7) + 3, ox(7) + 21, 22, kInk);
    // 8 and 9 zoom 100 %
    for (int i : {8, 9}) {
        Magnifier(img, ox(i), 9, 8, 5);
        DoubleArrow(img, ox(i) + 2, ox(i) + 14, 21, kInk);
        Glyph(img, ox(i) + 18, 16, i == 8 ? '1' : '2', kCurve);
    }
    // 10 red cross
    for (int k = -1; k <= 1; ++k) {
        Line(img, ox(10) + 6 + k, 6, ox(10) + 18 + k, 18, kRed);
        Line(img, ox(10) + 18 + k, 6, ox(10) + 6 + k, 18, kRed);
    }
    // 11 add file: curve and an arrow
    Curve(img, ox(11) + 2, ox(11) + 14, 12, 4, kCurve);
    Arrow(img, ox(11) + 14, ox(11) + 22, 12, kInk);
    // 12 downward triangle
    for (int r = 0; r < 4; ++r) Line(img, ox(12) + 9 + r, 11 + r, ox(12) + 15 - r, 11 + r, kInk);
    return img;
}

unsigned char Mix(int a, int b, double t) { return (unsigned char)std::lround(a + (b - a) * t); }

wxImage DrawChoiceFace() {
    constexpr int w = 29, h = 25;
    wxImage img = picgen::NewTransparent(3 * w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = (double(x) / (w - 1) + double(y) / (h - 1)) / 2.0;
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            picgen::SetPixel(img, x, y, Mix(140, 67, t), Mix(140, 67, t), Mix(175, 97, t), edge ? 238 : 255);
            picgen::SetPixel(img, w + x, y, Mix(180, 110, t), Mix(180, 110, t), Mix(210, 140, t), edge ? 238 : 255);
            const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            if (border) picgen::SetPixel(img, 2 * w + x, y, 0, 230, 255, 255);
            else picgen::SetPixel(img, 2 * w + x, y, 40, 40, 64, 255);
        }
    return img;
}

}  // namespace

PICGEN_REGISTER("viewer_icons.png", DrawIcons);
PICGEN_REGISTER("viewer_choice_face.png", DrawChoiceFace);
