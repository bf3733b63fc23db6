// Headless checks of the skin renderer, the colour helpers and the auto-repeat
// schedule: everything a button shows is decided here, on wxImage pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <wx/mstream.h>

#include "VarnelRes.h"
#include "kroButton.h"
#include "kroSkinRenderer.h"

namespace {

// One pixel's channels as ints, so differences can go below zero without wrapping.
struct Px {
    int r, g, b, a;
};

Px At(const wxImage& img, int x, int y) {
    // Images without an alpha channel count as fully opaque (255), so solid images compare equal
    // to alpha images whose pixels have alpha 255.
    return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y), img.HasAlpha() ? img.GetAlpha(x, y) : 255};
}

::testing::AssertionResult SamePixel(const wxImage& a, int ax, int ay, const wxImage& b, int bx, int by,
                                     int tol = 0) {
    // Compares all four channels within tol; on failure the message lists both coordinates and
    // both pixels, so a failed loop step shows which pixel differed.
    const Px p = At(a, ax, ay), q = At(b, bx, by);
    if (std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol &&
        std::abs(p.a - q.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << ax << "," << ay << ") = " << p.r << "," << p.g << "," << p.b
                                         << " a" << p.a << " vs (" << bx << "," << by << ") = " << q.r << ","
                                         << q.g << "," << q.b << " a" << q.a;
}

// Turns an image into PNG bytes in memory, because the renderer and the style take encoded image
// data plus a size, not wxImage objects.
std::string EncodePng(const wxImage& img) {
    wxMemoryOutputStream out;
    EXPECT_TRUE(img.SaveFile(out, wxBITMAP_TYPE_PNG));
    // The string is sized from the stream first so CopyTo can write straight into its buffer.
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// InitAlpha is called before the loop so every pixel gets the given alpha, not only the colour.
wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    wxImage img(w, h);
    img.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            img.SetRGB(x, y, r, g, b);
            img.SetAlpha(x, y, a);
        }
    return img;
}

// Starts from the built-in face and asks for the expanded set of six states with 5-pixel borders.
// Tests change single fields of this style to reach each case.
kroButtonStyle DefaultStyle(int w, int h) {
    kroButtonStyle s;
    s.Init();
    EXPECT_TRUE(s.UseDefaultFace());
    s.m_width = w;
    s.m_height = h;
    s.m_borderX = s.m_borderY = 5;
    s.m_expandStates = true;
    s.m_stateCount = 6;
    return s;
}

// Cuts state image i out of a horizontal strip in which every image is w wide; for example, i = 2
// and w = 80 gives the columns 160 to 239.
wxImage Cell(const wxImage& strip, int i, int w) { return strip.GetSubImage(wxRect(i * w, 0, w, strip.GetHeight())); }

}  // namespace

TEST(KroFace, BuiltInStripIsThreeRoundedFrames) {
    wxImage face = VarnelRes::LoadImage("kro_face.png");
    ASSERT_TRUE(face.IsOk());
    // 87 wide holds three frames of 29 pixels each, which is why the frame checks below step by f
    // * 29.
    ASSERT_EQ(face.GetWidth(), 87);
    ASSERT_EQ(face.GetHeight(), 25);
    ASSERT_TRUE(face.HasAlpha());
    for (int f = 0; f < 3; ++f) {
        // The top-left and bottom-right pixels of each frame must be fully transparent; this is
        // what gives the frames their rounded shape through the alpha threshold.
        EXPECT_EQ(face.GetAlpha(f * 29, 0), 0) << "frame " << f << " corner is transparent";
        EXPECT_EQ(face.GetAlpha(f * 29 + 28, 24), 0) << "frame " << f;
    }
    EXPECT_EQ(face.GetAlpha(14, 12), 255);              // normal face: opaque interior
    EXPECT_EQ(face.GetAlpha(29 + 14, 12), 255);         // pressed face
    EXPECT_EQ(face.GetAlpha(58 + 14, 12), 0);           // ring: transparent interior
    EXPECT_GT(face.GetAlpha(58 + 14, 1), 100);          // ring: strongest in its middle line
    EXPECT_EQ(At(face, 58 + 14, 1).g, 255);
    // Normal face: lighter at the top left than at the bottom right.
    EXPECT_GT(face.GetRed(3, 3), face.GetRed(25, 21));
}

TEST(KroSkinRenderer, DefaultStyleRendersSixStateImages) {
    const int W = 80, H = 25;
    kroSkinRenderer r(DefaultStyle(W, H));
    ASSERT_TRUE(r.IsOk());
    EXPECT_EQ(r.GetStateCount(), 6);
    // Renders all states side by side, so an 80 x 25 target with six states gives a 480 x 25
    // strip.
    wxImage strip = r.RenderStates(wxSize(W, H), 5, 5);
    ASSERT_TRUE(strip.IsOk());
    ASSERT_EQ(strip.GetWidth(), 6 * W);
    ASSERT_EQ(strip.GetHeight(), H);

    const wxImage face = VarnelRes::LoadImage("kro_face.png");
    const wxImage img0 = Cell(strip, 0, W), img1 = Cell(strip, 1, W), img2 = Cell(strip, 2, W),
                  img3 = Cell(strip, 3, W), img4 = Cell(strip, 4, W), img5 = Cell(strip, 5, W);

    // Nine-slice: the 5 x 5 corners are copied unscaled from frames 0 and 1.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_TRUE(SamePixel(img0, x, y, face, x, y));
            // The bottom-right corner of the face starts at column 29 - 5 = 24 and row 25 - 5 =
            // 20, and it must appear unscaled at W - 5, H - 5 = 75, 20 of the target.
            EXPECT_TRUE(SamePixel(img0, W - 5 + x, H - 5 + y, face, 24 + x, 20 + y));
            EXPECT_TRUE(SamePixel(img1, x, y, face, 29 + x, y));
        }
    // The stretched centre keeps the gradient direction.
    EXPECT_GT(img0.GetRed(8, 8), img0.GetRed(W - 9, H - 9));

    // Images 2 and 3 are the grey versions of 0 and 1: same alpha, r = g = b, the
    // luminance of the colour image.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The grey image must have the colour image's alpha and r = g = b at the weighted
            // luminance 0.299 r + 0.587 g + 0.114 b, within 3. For example, colour 200, 100, 50
            // gives a grey of about 124.
            for (auto pair : {std::make_pair(&img0, &img2), std::make_pair(&img1, &img3)}) {
                const Px c = At(*pair.first, x, y), g = At(*pair.second, x, y);
                ASSERT_NEAR(g.a, c.a, 1) << x << "," << y;
                if (c.a < 128) continue;  // colour under full transparency is meaningless
                ASSERT_EQ(g.r, g.g);
                ASSERT_EQ(g.g, g.b);
                ASSERT_NEAR(g.r, 0.299 * c.r + 0.587 * c.g + 0.114 * c.b, 3) << x << "," << y;
            }
        }

    // Image 4 is the stretched cyan ring: transparent inside, cyan along the edge.
    EXPECT_EQ(img4.GetAlpha(W / 2, H / 2), 0);
    // Along the top edge, the ring must be mostly opaque, with green and blue at full value and
    // red low. The side edge must also be opaque, so the ring survives stretching in both
    // directions.
    EXPECT_GT(img4.GetAlpha(W / 2, 1), 100);
    EXPECT_EQ(At(img4, W / 2, 1).g, 255);
    EXPECT_EQ(At(img4, W / 2, 1).b, 255);
    EXPECT_LT(At(img4, W / 2, 1).r, 40);
    EXPECT_GT(img4.GetAlpha(1, H / 2), 100);

    // Image 5 is the dotted focus outline: only boundary pixels of the shape, on
    // the even squares of the checkerboard, in the focus colour.
    int dots = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (img5.GetAlpha(x, y) == 0) continue;
            ++dots;
            // Dots may only sit where x + y is even. Together with the boundary test below, this
            // means a pixel counts only if it is inside the face (alpha at least 128) and touches
            // the image edge or a pixel under 128.
            EXPECT_EQ((x + y) % 2, 0) << x << "," << y;
            EXPECT_EQ(At(img5, x, y).r, 128);
            EXPECT_EQ(At(img5, x, y).g, 128);
            EXPECT_EQ(At(img5, x, y).b, 128);
            EXPECT_GE(img0.GetAlpha(x, y), 128) << "dot inside the shape";
            bool boundary = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            for (int dy = -1; dy <= 1 && !boundary; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (img0.GetAlpha(x + dx, y + dy) < 128) boundary = true;
            EXPECT_TRUE(boundary) << x << "," << y;
        }
    // Roughly half of the perimeter carries a dot.
    EXPECT_GT(dots, (2 * (W + H) - 16) / 2 - 6);
    EXPECT_LT(dots, (2 * (W + H)) / 2 + 6);
    EXPECT_EQ(img5.GetAlpha(W / 2, H / 2), 0);
    // Row 1 is inside the shape but not on its edge, so the outline must be one pixel thick.
    EXPECT_EQ(img5.GetAlpha(W / 2, 1), 0) << "only the outermost line of the shape";
}

TEST(KroSkinRenderer, FocusGapsFilledAndFocusOptional) {
    kroButtonStyle s = DefaultStyle(40, 20);
    s.m_fillFocusGaps = true;
    s.m_focusColour = wxColour(255, 0, 0);
    s.m_focusGapColour = wxColour(0, 0, 255);
    wxImage filled = Cell(kroSkinRenderer(s).RenderStates(wxSize(40, 20), 5, 5), 5, 40);
    // Along the top edge the outline alternates red and blue.
    EXPECT_EQ(At(filled, 10, 0).r, 255);
    EXPECT_EQ(At(filled, 11, 0).b, 255);
    EXPECT_GT(filled.GetAlpha(11, 0), 0);

    // A style that cannot take focus still keeps the sixth image slot, but that image must be
    // fully transparent.
    s.m_focusable = false;
    wxImage none = Cell(kroSkinRenderer(s).RenderStates(wxSize(40, 20), 5, 5), 5, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(none.GetAlpha(x, y), 0);
}

TEST(KroSkinRenderer, WithoutExpansionTheFramesAreTheStates) {
    kroButtonStyle s = DefaultStyle(30, 20);
    s.m_expandStates = false;
    kroSkinRenderer r(s);
    ASSERT_TRUE(r.IsOk());
    // Without expansion the three face frames are used as they are, so the strip for a 30-wide
    // target is 3 x 30 = 90 wide.
    EXPECT_EQ(r.GetStateCount(), 3);
    wxImage strip = r.RenderStates(wxSize(30, 20), 5, 5);
    ASSERT_EQ(strip.GetWidth(), 90);
    // Third image is the ring (transparent middle); no focus image is made.
    EXPECT_EQ(strip.GetAlpha(60 + 15, 10), 0);
    EXPECT_GT(strip.GetAlpha(60 + 15, 1), 100);
}

// Icons: placement per state (odd states one pixel down and right), right
// alignment with m_leftLabel, offsets, and faint grey icons on grey states.
TEST(KroSkinRenderer, IconsPlacedShiftedAndGreyed) {
    wxImage icons(12, 6);
    icons.InitAlpha();
    // Two 6 x 6 icons side by side: icon 0 is red and icon 1 is green, with values distinct enough
    // to tell which one was drawn.
    icons.Paste(Solid(6, 6, 255, 0, 0), 0, 0);
    icons.Paste(Solid(6, 6, 0, 200, 0), 6, 0);
    const std::string iconPng = EncodePng(icons);

    kroButtonStyle s = DefaultStyle(40, 20);
    // A state source of -1 means no face for that state. That leaves the images transparent except
    // for the icon, so alpha alone shows where the icon is.
    for (int i = 0; i < 6; ++i) s.m_stateSource[i] = -1;  // no faces: only the icons show
    for (int i = 0; i < 6; ++i) s.m_stateIcon[i] = i == 4 ? 1 : 0;
    s.m_stateIcon[5] = -1;
    s.m_focusable = false;
    s.m_iconData = reinterpret_cast<const unsigned char*>(iconPng.data());
    s.m_iconDataSize = int(iconPng.size());
    s.m_iconCount = 2;
    // Only state 4 gets an offset, 2 pixels right and 1 up, on top of its normal placement.
    s.m_iconOffset[4] = wxPoint(2, -1);

    struct Case {
        bool leftLabel;
        int state, x, y;  // top-left pixel of the icon in that state image
    };
    // Centred in 40 x 20, a 6 x 6 icon starts at (40 - 6) / 2 = 17 and (20 - 6) / 2 = 7. Odd
    // states move it to 18, 8, and state 4's offset gives 19, 6. With m_leftLabel the icon sits at
    // x 40 - 6 = 34, and odd states move it only down.
    const Case cases[] = {
        {false, 0, 17, 7}, {false, 1, 18, 8}, {false, 2, 17, 7}, {false, 3, 18, 8}, {false, 4, 19, 6},
        {true, 0, 34, 7},  {true, 1, 34, 8},  {true, 4, 36, 6},
    };
    for (bool left : {false, true}) {
        s.m_leftLabel = left;
        kroSkinRenderer r(s);
        ASSERT_TRUE(r.IsOk());
        const wxImage strip = r.RenderStates(wxSize(40, 20), 5, 5);
        for (const Case& c : cases) {
            if (c.leftLabel != left) continue;
            const wxImage img = Cell(strip, c.state, 40);
            SCOPED_TRACE(testing::Message() << "left " << left << " state " << c.state);
            // Checks the icon's top-left pixel and a pixel inside it for opacity. The pixel left
            // of it and the one above it must be empty, so the icon cannot have shifted by one in
            // either direction.
            EXPECT_GT(img.GetAlpha(c.x, c.y), 0);
            EXPECT_GT(img.GetAlpha(c.x + 3, c.y + 3), 0);
            if (c.x > 0) {
                EXPECT_EQ(img.GetAlpha(c.x - 1, c.y + 2), 0);
            }
            EXPECT_EQ(img.GetAlpha(c.x + 2, c.y - 1), 0);
        }
        // Greyed states: grey and never above the grey alpha; others opaque colour.
        for (int state = 0; state < 4; ++state) {
            const wxImage img = Cell(strip, state, 40);
            // d is 1 for the odd states, which matches the placements in the table above.
            const int d = state % 2, x0 = (left ? 34 : 17 + d), y0 = 7 + d;
            for (int y = y0; y < y0 + 6; ++y)
                for (int x = x0; x < x0 + 6; ++x) {
                    const Px p = At(img, x, y);
                    if (state >= 2) {
                        // Grey states must show a grey icon whose alpha is capped at the grey
                        // alpha, which Init sets to 64. Colour states must keep the red icon fully
                        // opaque.
                        ASSERT_LE(p.a, 64);
                        ASSERT_EQ(p.r, p.g);
                        ASSERT_EQ(p.g, p.b);
                    } else {
                        ASSERT_EQ(p.a, 255);
                        ASSERT_EQ(p.r, 255);
                    }
                }
        }
        // The pixel (20, 8) lies inside state 4's icon at 19, 6, and it must be green, because
        // m_stateIcon[4] selects icon 1.
        EXPECT_EQ(At(Cell(strip, 4, 40), left ? 37 : 20, 8).g, 200) << "state 4 shows icon 1";
        for (int y = 0; y < 20; ++y)  // icon -1: nothing drawn
            for (int x = 0; x < 40; ++x) ASSERT_EQ(Cell(strip, 5, 40).GetAlpha(x, y), 0);
    }
}

TEST(KroSkinRenderer, ClampAlphaKeepsLowerAlpha) {
    kroButtonStyle s;
    s.Init();
    s.m_greyIconAlpha = 50;
    // The default style is only initialised and has no face to render, which is enough here
    // because ClampAlpha only reads m_greyIconAlpha.
    kroSkinRenderer r(s);  // not renderable, but ClampAlpha only needs the style
    wxImage img = Solid(2, 1, 10, 10, 10, 200);
    img.SetAlpha(1, 0, 20);
    r.ClampAlpha(img);
    // Each alpha becomes the lower of itself and the limit: 200 is cut to 50, while 20 stays 20.
    EXPECT_EQ(img.GetAlpha(0, 0), 50);
    EXPECT_EQ(img.GetAlpha(1, 0), 20);
}

TEST(KroSkinRenderer, StripOfFourStatesCutsIntoSquares) {
    // A 52 x 13 strip with four states, as the plot's zoom buttons use.
    wxImage strip(52, 13);
    strip.InitAlpha();
    for (int f = 0; f < 4; ++f) {
        wxImage frame = Solid(13, 13, (unsigned char)(60 * f), 100, 100);
        frame.SetAlpha(0, 0, 0);  // one transparent corner each
        strip.Paste(frame, f * 13, 0);
    }
    const std::string png = EncodePng(strip);
    // Four frames in a 52-wide strip give frames 52 / 4 = 13 wide, and the height of 13 makes them
    // square.
    kroSkinRenderer r(png.data(), int(png.size()), 4);
    ASSERT_TRUE(r.IsOk());
    EXPECT_EQ(r.GetStateCount(), 4);
    EXPECT_EQ(r.m_frameWidth, 13);
    EXPECT_EQ(r.m_frameHeight, 13);
    // Each frame's red value is 60 * f, so reading the middle of every frame shows the frames were
    // kept in order.
    for (int f = 0; f < 4; ++f) EXPECT_EQ(r.m_frames.GetRed(f * 13 + 5, 5), 60 * f);

    // The transparent pixel at (0, 0) must be left out of the shape, and the shape must not reach
    // column 13, one past the frame.
    const wxRegion shape = kroSkinRenderer::ShapeFromAlpha(r.m_frames.GetSubImage(wxRect(0, 0, 13, 13)));
    EXPECT_EQ(shape.Contains(0, 0), wxOutRegion);
    EXPECT_EQ(shape.Contains(1, 0), wxInRegion);
    EXPECT_EQ(shape.Contains(12, 12), wxInRegion);
    EXPECT_EQ(shape.Contains(13, 5), wxOutRegion);
}

TEST(KroSkinRenderer, ShapeFollowsAlphaThreshold) {
    wxImage img = Solid(4, 1, 0, 0, 0, 255);
    img.SetAlpha(0, 0, 0);
    // Alpha 127 must be outside and 128 inside, so the cut is at alpha 128 or more.
    img.SetAlpha(1, 0, 127);
    img.SetAlpha(2, 0, 128);
    const wxRegion shape = kroSkinRenderer::ShapeFromAlpha(img);
    EXPECT_EQ(shape.Contains(0, 0), wxOutRegion);
    EXPECT_EQ(shape.Contains(1, 0), wxOutRegion);
    EXPECT_EQ(shape.Contains(2, 0), wxInRegion);
    EXPECT_EQ(shape.Contains(3, 0), wxInRegion);
    wxImage opaque(3, 3);  // no alpha: the whole rectangle
    EXPECT_EQ(kroSkinRenderer::ShapeFromAlpha(opaque).Contains(0, 0), wxInRegion);
}

// Styles that cannot be rendered are refused, never half-rendered.
TEST(KroSkinRenderer, RefusesStylesThatCannotRender) {
    // These bytes are not a valid image; they only need to fail decoding.
    static const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    const std::string icons = EncodePng(Solid(8, 4, 1, 2, 3));
    struct Case {
        const char* what;
        void (*change)(kroButtonStyle&, const std::string&);
    };
    // Each case breaks exactly one field of an otherwise renderable style, so a refusal can only
    // come from that field. The icon strip is 8 wide, so with m_iconCount 2 each icon is 4 wide,
    // and icon index 2 is past the strip.
    const Case cases[] = {
        {"no face data", [](kroButtonStyle& s, const std::string&) { s.m_imageData = nullptr; }},
        {"face that does not decode",
         [](kroButtonStyle& s, const std::string&) {
             s.m_imageData = garbage;
             s.m_imageDataSize = sizeof garbage;
         }},
        {"zero frames", [](kroButtonStyle& s, const std::string&) { s.m_imageCount = 0; }},
        {"frames narrower than a pixel", [](kroButtonStyle& s, const std::string&) { s.m_imageCount = 200; }},
        {"state source past the strip", [](kroButtonStyle& s, const std::string&) { s.m_stateSource[4] = 3; }},
        {"state source below -1", [](kroButtonStyle& s, const std::string&) { s.m_stateSource[0] = -2; }},
        {"more than 20 states", [](kroButtonStyle& s, const std::string&) { s.m_stateCount = 21; }},
        {"no states", [](kroButtonStyle& s, const std::string&) { s.m_stateCount = 0; }},
        {"icon data with icon count 0",
         [](kroButtonStyle& s, const std::string& ic) {
             s.m_iconData = reinterpret_cast<const unsigned char*>(ic.data());
             s.m_iconDataSize = int(ic.size());
             s.m_iconCount = 0;
         }},
        {"icon index past the icon strip",
         [](kroButtonStyle& s, const std::string& ic) {
             s.m_iconData = reinterpret_cast<const unsigned char*>(ic.data());
             s.m_iconDataSize = int(ic.size());
             s.m_iconCount = 2;
             s.m_stateIcon[1] = 2;
         }},
    };
    for (const Case& c : cases) {
        kroButtonStyle s = DefaultStyle(60, 24);
        c.change(s, icons);
        EXPECT_FALSE(kroSkinRenderer(s).IsOk()) << c.what;
    }
    // A good style with a target not larger than twice the borders renders nothing.
    kroSkinRenderer ok(DefaultStyle(60, 24));
    ASSERT_TRUE(ok.IsOk());
    // A target must be larger than twice the border on each axis: 10 is not larger than 2 * 5, but
    // 11 x 11 is accepted. Borders of 15 need 30 pixels from a 29-wide frame, so they are refused
    // too, as are a negative border and a 100000-wide target.
    EXPECT_FALSE(ok.RenderStates(wxSize(10, 24), 5, 5).IsOk());
    EXPECT_FALSE(ok.RenderStates(wxSize(60, 10), 5, 5).IsOk());
    EXPECT_FALSE(ok.RenderStates(wxSize(60, 24), 15, 5).IsOk()) << "frame 29 wide, borders 15";
    EXPECT_FALSE(ok.RenderStates(wxSize(60, 24), -1, 5).IsOk());
    EXPECT_FALSE(ok.RenderStates(wxSize(100000, 24), 5, 5).IsOk());
    EXPECT_TRUE(ok.RenderStates(wxSize(11, 11), 5, 5).IsOk());
}

TEST(KroButtonStyle, InitResetAndCopy) {
    kroButtonStyle s;
    s.Init();
    // These are the defaults after Init: borders of 4, six states with the sources 0, 1, 0, 1, 2,
    // -1, states 2 and 3 greyed, a grey icon alpha of 64 and a grey focus colour.
    EXPECT_EQ(s.m_borderX, 4);
    EXPECT_EQ(s.m_stateCount, 6);
    EXPECT_EQ(s.m_greyIconAlpha, 64);
    const int source[6] = {0, 1, 0, 1, 2, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.m_stateSource[i], source[i]);
    EXPECT_TRUE(s.m_stateGrey[2] && s.m_stateGrey[3] && !s.m_stateGrey[0] && !s.m_stateGrey[4]);
    s.m_stateSource[0] = 2;
    s.m_stateSource[7] = 1;
    s.m_stateGrey[2] = false;
    // ResetStateMap restores only the six mapped entries; index 7 keeps the value set above.
    s.ResetStateMap();
    EXPECT_EQ(s.m_stateSource[0], 0);
    EXPECT_EQ(s.m_stateSource[7], 1) << "entries past the map stay";
    EXPECT_TRUE(s.m_stateGrey[2]);
    kroButtonStyle& same = s;
    // Assigning through a reference to the same object must leave the style as it was.
    s = same;  // self-assignment changes nothing
    EXPECT_EQ(s.m_stateSource[7], 1);
    EXPECT_EQ(s.m_focusColour, wxColour(128, 128, 128));
}

TEST(KroColours, LighterAndDarker) {
    struct Case {
        wxColour in;
        float f;
        wxColour lighter, darker;
    };
    // The expected values fit lighter = c + (255 - c) * f / (1 + f) and darker = c / (1 + f),
    // truncated, with alpha unchanged. For example, with f = 1, 100 becomes 100 + 155 / 2 = 177
    // and 50. Factors of -1 and -3 must give 0 or 255 rather than wrapping around.
    const Case cases[] = {
        {wxColour(100, 0, 255, 7), 1.0f, wxColour(177, 127, 255, 7), wxColour(50, 0, 127, 7)},
        {wxColour(10, 20, 30), 0.0f, wxColour(10, 20, 30), wxColour(10, 20, 30)},
        {wxColour(0, 128, 255), 3.0f, wxColour(191, 223, 255), wxColour(0, 32, 63)},
        // Degenerate factors stay inside 0..255 instead of overflowing.
        {wxColour(100, 100, 100), -1.0f, wxColour(0, 0, 0), wxColour(255, 255, 255)},
        {wxColour(100, 100, 100), -3.0f, wxColour(255, 255, 255), wxColour(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LighterColour(c.in, c.f), c.lighter) << "f " << c.f;
        EXPECT_EQ(DarkerColour(c.in, c.f), c.darker) << "f " << c.f;
    }
}

// Clicks of a held auto-repeat button: at the press, at 500 ms, then every
// 150 ms up to 2000, every 100 up to 3000, every 50 up to 4000, then every 20.
TEST(KroButtonRepeat, ScheduleByTickCount) {
    const int delays[5] = {500, 150, 100, 50, 20};
    std::vector<int> clicks{0};
    // t is the time of the next click, and NextRepeatInterval gives the gap after click number
    // tick + 1 from the current gap and the delay table.
    int interval = 500, t = 0;
    for (int tick = 0; tick < 45; ++tick) {
        t += interval;
        clicks.push_back(t);
        interval = kroButton::NextRepeatInterval(delays, interval, tick);
    }
    const std::vector<int> expect{0, 500, 650, 800, 950};
    EXPECT_EQ(std::vector<int>(clicks.begin(), clicks.begin() + 5), expect);
    // 500 plus ten gaps of 150 reaches 2000 at click 11. Ten gaps of 100 then reach 3000 at click
    // 21, and twenty gaps of 50 reach 4000 at click 41. After that the gaps are 20, so click 45
    // comes at 4000 + 4 * 20 = 4080.
    EXPECT_EQ(clicks[11], 2000);
    EXPECT_EQ(clicks[12], 2100);
    EXPECT_EQ(clicks[21], 3000);
    EXPECT_EQ(clicks[22], 3050);
    EXPECT_EQ(clicks[41], 4000);
    EXPECT_EQ(clicks[42], 4020);
    EXPECT_EQ(clicks[45], 4080);
}
