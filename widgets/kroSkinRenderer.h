// kroSkinRenderer: turns a kroButtonStyle into a strip of state images. Works on
// wxImage only (decode, state expansion, nine-slice scaling, icons, greying and
// the dotted focus outline), so it runs without a display; the button converts
// the result to bitmaps.
#pragma once

#include <wx/image.h>
#include <wx/region.h>

#include "kroButton.h"

class kroSkinRenderer {
public:
    // Decodes the face strip (and the icon strip), validates the style and, when
    // m_expandStates is set, rebuilds the faces into m_stateCount frames.
    explicit kroSkinRenderer(const kroButtonStyle& style);
    // A ready strip of count frames (default style otherwise).
    kroSkinRenderer(const wxImage& strip, int count);
    // Encoded picture bytes holding count frames.
    kroSkinRenderer(const void* data, int size, int count);

    // False when the style cannot be rendered: no or undecodable face data, a
    // frame count outside 1..20 (state count with expansion), a frame narrower
    // than one pixel, icon data with an icon count of 0 or that does not decode,
    // a state source or icon index outside its strip.
    bool IsOk() const { return m_ok; }
    // Number of state images RenderStates produces.
    int GetStateCount() const { return m_style.m_imageCount; }

    // The strip of state images, each size.x by size.y, nine-sliced with the
    // given borders. An invalid image when the renderer is not ok, a border is
    // negative, or size or frame is not larger than twice the borders, or the
    // size exceeds kMaxSide. The alpha flag is kept for the record: the result
    // always carries alpha.
    wxImage RenderStates(const wxSize& size, int borderX, int borderY, bool alpha = true) const;
    // The faces rebuilt through the style's state map: count frames of frame size.
    wxImage ExpandFrames(const wxSize& frame, int count, bool alpha = true) const;
    // Draws image 5, the dotted outline along the inner edge of image 0's
    // shape, into the strip.
    void MakeFocusImage(wxImage& strip, const wxSize& stateSize) const;
    // Every pixel's alpha becomes at most m_greyIconAlpha.
    void ClampAlpha(wxImage& image) const;

    // The clickable shape of an image: pixels with alpha >= kShapeAlpha (the
    // whole rectangle for an image without alpha).
    static wxRegion ShapeFromAlpha(const wxImage& image);
    // Draws src over dst at (x, y) with alpha compositing, clipped to dst.
    static void Compose(wxImage& dst, const wxImage& src, int x, int y);
    // The image with an alpha channel (a mask becomes alpha 0, else opaque).
    static wxImage WithAlpha(const wxImage& image);
    // Decodes a picture from memory (any registered format); invalid on failure.
    static wxImage Decode(const void* data, int size);

    enum { kShapeAlpha = 128, kMaxSide = 4096 };

    int m_frameWidth = 0;
    int m_frameHeight = 0;
    wxImage m_frames;  // the face strip (after expansion: one frame per state)
    wxImage m_icons;   // the icon strip, or invalid
    kroButtonStyle m_style;

private:
    bool m_ok = false;
};
