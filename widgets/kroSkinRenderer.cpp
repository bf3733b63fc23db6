/*
 * Builds button state images from encoded picture strips using wxImage alone. A constructor
 * decodes the face strip and the icon strip and gives both alpha. It validates frame counts and
 * state/icon indices, and when expansion is on it rebuilds the faces through the style's state
 * map; m_ok records whether all of this succeeded. RenderStates then nine-slices each face to the
 * requested size, places each state's icon and can add a dotted focus outline into state 5.
 * Compose does all alpha blending, and ShapeFromAlpha turns an image into a clickable region.
 */
#include "kroSkinRenderer.h"

#include <algorithm>
#include <cstring>
#include <wx/log.h>
#include <wx/mstream.h>

wxImage kroSkinRenderer::Decode(const void* data, int size) {
    if (!data || size <= 0) return wxImage();
    // The PNG handler is registered on first use; LoadFile below detects the format from the data.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet;  // a bad picture is reported by the result, not by a message box
    wxMemoryInputStream in(data, size_t(size));
    wxImage img;
    // Failure of either kind yields an invalid image, which callers test with IsOk.
    if (!img.LoadFile(in, wxBITMAP_TYPE_ANY) || !img.IsOk()) return wxImage();
    return img;
}

wxImage kroSkinRenderer::WithAlpha(const wxImage& image) {
    if (!image.IsOk() || image.HasAlpha()) return image;
    wxImage copy = image.Copy();
    // The original is left untouched; only images lacking alpha are copied.
    copy.InitAlpha();  // turns a mask into alpha 0, otherwise opaque
    return copy;
}

void kroSkinRenderer::Compose(wxImage& dst, const wxImage& src, int x, int y) {
    if (!dst.IsOk() || !src.IsOk()) return;
    // The destination gains alpha so the blended coverage can be stored.
    if (!dst.HasAlpha()) dst.InitAlpha();
    const int dw = dst.GetWidth(), dh = dst.GetHeight();
    const int sw = src.GetWidth(), sh = src.GetHeight();
    const unsigned char* sRgb = src.GetData();
    const unsigned char* sA = src.HasAlpha() ? src.GetAlpha() : nullptr;
    // A mask is honoured only when the source has no alpha channel.
    const bool sMask = !sA && src.HasMask();
    const unsigned char mr = sMask ? src.GetMaskRed() : 0, mg = sMask ? src.GetMaskGreen() : 0,
                        mb = sMask ? src.GetMaskBlue() : 0;
    unsigned char* dRgb = dst.GetData();
    unsigned char* dA = dst.GetAlpha();
    // Start and end bounds clip the source to dst, e.g. x = -3 skips the source's first three
    // columns.
    for (int sy = std::max(0, -y); sy < sh && y + sy < dh; ++sy) {
        for (int sx = std::max(0, -x); sx < sw && x + sx < dw; ++sx) {
            const size_t si = size_t(sy) * sw + sx;
            const size_t di = size_t(y + sy) * dw + (x + sx);
            const unsigned char* sp = sRgb + si * 3;
            unsigned a = sA ? sA[si] : 255;
            if (sMask && sp[0] == mr && sp[1] == mg && sp[2] == mb) a = 0;
            // Fully transparent pixels leave dst unchanged; fully opaque ones overwrite it below.
            if (a == 0) continue;
            unsigned char* dp = dRgb + di * 3;
            if (a == 255) {
                dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
                dA[di] = 255;
                continue;
            }
            // Porter-Duff "over" in 0..255 fixed point.
            const unsigned da = dA[di];
            // Example: a = 128 over da = 255 gives dPart 32385 and outA255 65025; source 255 over
            // dest 0 gives colour 128 and alpha 255.
            const unsigned dPart = da * (255 - a);          // scaled by 255
            const unsigned outA255 = a * 255 + dPart;       // out alpha * 255
            for (int c = 0; c < 3; ++c)
                dp[c] = (unsigned char)((sp[c] * a * 255u + dp[c] * dPart + outA255 / 2) / outA255);
            dA[di] = (unsigned char)((outA255 + 127) / 255);
        }
    }
}

wxRegion kroSkinRenderer::ShapeFromAlpha(const wxImage& image) {
    wxRegion region;
    if (!image.IsOk()) return region;
    const int w = image.GetWidth(), h = image.GetHeight();
    // Without alpha or mask every pixel counts, so the region is the full rectangle.
    if (!image.HasAlpha() && !image.HasMask()) return wxRegion(0, 0, w, h);
    wxImage img = WithAlpha(image);
    const unsigned char* a = img.GetAlpha();
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            while (x < w && a[size_t(y) * w + x] < kShapeAlpha) ++x;
            const int start = x;
            while (x < w && a[size_t(y) * w + x] >= kShapeAlpha) ++x;
            if (x > start) region.Union(start, y, x - start, 1);
        }
    }
    return region;
}

kroSkinRenderer::kroSkinRenderer(const kroButtonStyle& style) {
    m_style = style;
    const int count = m_style.m_imageCount;
    // Without expansion the strip's frame count is limited to the maximum state count; with
    // expansion only the state count is.
    if (count < 1 || (!m_style.m_expandStates && count > kroButtonStyle::kMaxStates)) return;
    m_frames = WithAlpha(Decode(m_style.m_imageData, m_style.m_imageDataSize));
    if (!m_frames.IsOk()) return;
    // Integer division: a 300-pixel strip of 4 frames gives 75-pixel frames, and leftover columns
    // are ignored.
    m_frameWidth = m_frames.GetWidth() / count;
    m_frameHeight = m_frames.GetHeight();
    if (m_frameWidth < 1 || m_frameHeight < 1) return;

    if (m_style.m_expandStates) {
        const int states = m_style.m_stateCount;
        if (states < 1 || states > kroButtonStyle::kMaxStates) return;
        for (int i = 0; i < states; ++i)
            if (m_style.m_stateSource[i] < -1 || m_style.m_stateSource[i] >= count) return;
        m_frames = ExpandFrames(wxSize(m_frameWidth, m_frameHeight), states, true);
        // From here on the state count is the frame count RenderStates uses.
        m_style.m_imageCount = (unsigned char)states;
    }

    if (m_style.m_iconData) {
        if (m_style.m_iconCount < 1) return;
        m_icons = WithAlpha(Decode(m_style.m_iconData, m_style.m_iconDataSize));
        // Requires each icon cell to be at least one pixel wide.
        if (!m_icons.IsOk() || m_icons.GetWidth() / m_style.m_iconCount < 1) return;
        for (int i = 0; i < m_style.m_imageCount; ++i)
            if (m_style.m_stateIcon[i] < -1 || m_style.m_stateIcon[i] >= m_style.m_iconCount) return;
    }
    m_ok = true;
}

kroSkinRenderer::kroSkinRenderer(const wxImage& strip, int count) {
    m_style.Init();
    if (count < 1 || count > kroButtonStyle::kMaxStates || !strip.IsOk()) return;
    m_style.m_imageCount = (unsigned char)count;
    m_frames = WithAlpha(strip);
    m_frameWidth = m_frames.GetWidth() / count;
    m_frameHeight = m_frames.GetHeight();
    m_ok = m_frameWidth >= 1 && m_frameHeight >= 1;
}

kroSkinRenderer::kroSkinRenderer(const void* data, int size, int count)
    : kroSkinRenderer(Decode(data, size), count) {
    m_style.m_imageData = static_cast<const unsigned char*>(data);
    m_style.m_imageDataSize = size;
}

wxImage kroSkinRenderer::ExpandFrames(const wxSize& frame, int count, bool /*alpha*/) const {
    wxImage out(frame.x * count, frame.y);
    out.InitAlpha();
    // Cleared to transparent black, so states whose source is skipped stay empty.
    std::memset(out.GetData(), 0, size_t(out.GetWidth()) * out.GetHeight() * 3);
    std::memset(out.GetAlpha(), 0, size_t(out.GetWidth()) * out.GetHeight());
    for (int i = 0; i < count && i < kroButtonStyle::kMaxStates; ++i) {
        const int s = m_style.m_stateSource[i];
        // A source of -1 or one past the strip's width leaves its cell empty.
        if (s < 0 || (s + 1) * frame.x > m_frames.GetWidth()) continue;
        wxImage face = m_frames.GetSubImage(wxRect(s * frame.x, 0, frame.x, frame.y));
        if (m_style.m_stateGrey[i]) face = face.ConvertToGreyscale(0.299, 0.587, 0.114);
        Compose(out, face, i * frame.x, 0);
    }
    return out;
}

void kroSkinRenderer::ClampAlpha(wxImage& image) const {
    if (!image.IsOk()) return;
    if (!image.HasAlpha()) image.InitAlpha();
    unsigned char* a = image.GetAlpha();
    const size_t n = size_t(image.GetWidth()) * image.GetHeight();
    // Used for greyed icons so they look faded as well as grey.
    for (size_t i = 0; i < n; ++i) a[i] = std::min(a[i], m_style.m_greyIconAlpha);
}

// One piece of a nine-slice: cut, scale when its size changes, compose.
static void DrawPiece(wxImage& out, const wxImage& src, const wxRect& from, int w, int h, int x,
                      int y) {
    // Empty source or target pieces are skipped; a zero border just drops its corners and edges.
    if (from.width <= 0 || from.height <= 0 || w <= 0 || h <= 0) return;
    wxImage piece = src.GetSubImage(from);
    if (piece.GetWidth() != w || piece.GetHeight() != h) piece = piece.Scale(w, h, wxIMAGE_QUALITY_HIGH);
    kroSkinRenderer::Compose(out, piece, x, y);
}

wxImage kroSkinRenderer::RenderStates(const wxSize& size, int bx, int by, bool /*alpha*/) const {
    if (!m_ok) return wxImage();
    const int W = size.x, H = size.y, fw = m_frameWidth, fh = m_frameHeight;
    const int n = m_style.m_imageCount;
    // Each side must exceed twice its border on both frame and target, e.g. bx = 4 needs widths of
    // at least 9.
    if (bx < 0 || by < 0 || W <= 2 * bx || H <= 2 * by || fw <= 2 * bx || fh <= 2 * by) return wxImage();
    if (W > kMaxSide || H > kMaxSide) return wxImage();

    wxImage out(n * W, H);
    out.InitAlpha();
    std::memset(out.GetData(), 0, size_t(n) * W * H * 3);
    std::memset(out.GetAlpha(), 0, size_t(n) * W * H);

    int iw = 0, ih = 0, L = 0, M = 0;
    if (m_icons.IsOk()) {
        iw = m_icons.GetWidth() / m_style.m_iconCount;
        ih = m_icons.GetHeight();
        // Centring offsets: a 16-pixel icon in a 100-pixel cell gives L = 42.
        L = (W - iw) / 2;
        M = (H - ih) / 2;
    }
    // Example: frame 40x20 with borders 4 scales a 32x12 centre to 92x16 for a 100x24 target;
    // corners keep 4x4.
    const int cw = fw - 2 * bx, ch = fh - 2 * by;  // source centre
    const int tw = W - 2 * bx, th = H - 2 * by;    // target centre
    for (int i = 0; i < n; ++i) {
        const int sx = i * fw, tx = i * W;
        DrawPiece(out, m_frames, wxRect(sx, 0, bx, by), bx, by, tx, 0);
        DrawPiece(out, m_frames, wxRect(sx + bx, 0, cw, by), tw, by, tx + bx, 0);
        DrawPiece(out, m_frames, wxRect(sx + fw - bx, 0, bx, by), bx, by, tx + W - bx, 0);
        DrawPiece(out, m_frames, wxRect(sx, by, bx, ch), bx, th, tx, by);
        DrawPiece(out, m_frames, wxRect(sx + bx, by, cw, ch), tw, th, tx + bx, by);
        DrawPiece(out, m_frames, wxRect(sx + fw - bx, by, bx, ch), bx, th, tx + W - bx, by);
        DrawPiece(out, m_frames, wxRect(sx, fh - by, bx, by), bx, by, tx, H - by);
        DrawPiece(out, m_frames, wxRect(sx + bx, fh - by, cw, by), tw, by, tx + bx, H - by);
        DrawPiece(out, m_frames, wxRect(sx + fw - bx, fh - by, bx, by), bx, by, tx + W - bx, H - by);

        // Only a valid icon strip and a non-negative index give an icon.
        const int k = m_icons.IsOk() ? m_style.m_stateIcon[i] : -1;
        if (k < 0) continue;
        wxImage icon = m_icons.GetSubImage(wxRect(k * iw, 0, iw, ih));
        if (m_style.m_stateGrey[i]) {
            icon = icon.ConvertToGreyscale(0.299, 0.587, 0.114);
            ClampAlpha(icon);
        }
        const int d = i % 2;  // odd states are the pressed look: one pixel down (and right)
        const wxPoint off = m_style.m_iconOffset[i];
        const int y = off.y + d + M;
        // With a left label the icon sits at the cell's right edge plus its offset, ignoring the
        // pressed shift and L; otherwise it is centred and shifted.
        const int x = m_style.m_leftLabel ? tx + W - iw + off.x : tx + d + off.x + L;
        // Clip to this state's cell so an offset icon never bleeds into a neighbour.
        wxImage cell = out.GetSubImage(wxRect(tx, 0, W, H));
        Compose(cell, icon, x - tx, y);
        out.Paste(cell, tx, 0);
    }
    // The focus image goes into state 5, so at least six states are needed.
    if (m_style.m_focusable && n > 5) MakeFocusImage(out, wxSize(W, H));
    return out;
}

void kroSkinRenderer::MakeFocusImage(wxImage& strip, const wxSize& stateSize) const {
    const int W = stateSize.x, H = stateSize.y;
    // The strip must hold at least six cells of the given size.
    if (W < 1 || H < 1 || strip.GetWidth() < 6 * W || strip.GetHeight() < H) return;
    wxImage base = WithAlpha(strip.GetSubImage(wxRect(0, 0, W, H)));
    const unsigned char* a0 = base.GetAlpha();

    // Classify: outside the shape, inside (not yet on the outline), outline.
    enum : unsigned char { OUT = 0, IN = 1, LINE = 2 };
    std::vector<unsigned char> cls(size_t(W) * H);
    // Pixels at or above kShapeAlpha are inside, matching ShapeFromAlpha's shape.
    for (size_t i = 0; i < cls.size(); ++i) cls[i] = a0[i] >= kShapeAlpha ? IN : OUT;
    auto at = [&](int x, int y) -> unsigned char& { return cls[size_t(y) * W + x]; };
    // The first inside pixel seen from each side becomes part of the outline.
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (at(x, y) == IN) { at(x, y) = LINE; break; }
    // Rows from the left, then columns from the bottom and rows from the right, each mark their
    // first inside pixel. Together with the top pass this traces the shape's inner edge.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y) == IN) { at(x, y) = LINE; break; }
    for (int x = W - 1; x >= 1; --x)
        for (int y = H - 1; y >= 1; --y)
            if (at(x, y) == IN) { at(x, y) = LINE; break; }
    for (int y = H - 1; y >= 1; --y)
        for (int x = W - 1; x >= 1; --x)
            if (at(x, y) == IN) { at(x, y) = LINE; break; }

    wxImage focus(W, H);
    focus.InitAlpha();
    unsigned char* rgb = focus.GetData();
    unsigned char* fa = focus.GetAlpha();
    const wxColour& dot = m_style.m_focusColour;
    const wxColour& gap = m_style.m_focusGapColour;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            unsigned char* p = rgb + i * 3;
            p[0] = p[1] = p[2] = 0;
            fa[i] = 0;
            if (cls[i] != LINE) continue;
            // Outline pixels keep state 0's own alpha, so soft edges stay soft.
            fa[i] = a0[i];
            // A checkerboard on the outline: pixels with even x + y get the dot colour. The others
            // get the gap colour or are left transparent.
            if ((x + y) % 2 == 0) {
                p[0] = dot.Red(), p[1] = dot.Green(), p[2] = dot.Blue();
            } else if (m_style.m_fillFocusGaps) {
                p[0] = gap.Red(), p[1] = gap.Green(), p[2] = gap.Blue();
            } else {
                fa[i] = 0;
            }
        }
    }
    // Drawn over the state-5 cell, then pasted back into the strip.
    wxImage cell = strip.GetSubImage(wxRect(5 * W, 0, W, H));
    Compose(cell, focus, 0, 0);
    strip.Paste(cell, 5 * W, 0);
}
