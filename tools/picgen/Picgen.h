// The picture generator's registry: each drawing registers itself with the file
// name it is written to. Drawings are plain functions on wxImage (no display).
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <wx/image.h>

namespace picgen {

using DrawFn = std::function<wxImage()>;

struct Drawing {
    std::string file;  // e.g. "kro_face.png"
    DrawFn draw;
};

std::vector<Drawing>& Registry();

struct Register {
    Register(const char* file, DrawFn fn) { Registry().push_back({file, std::move(fn)}); }
};

// Helpers shared by the drawings.
wxImage NewTransparent(int w, int h);  // RGBA, fully transparent
void SetPixel(wxImage& img, int x, int y, unsigned char r, unsigned char g, unsigned char b,
              unsigned char a = 255);

}  // namespace picgen

#define PICGEN_CAT2(a, b) a##b
#define PICGEN_CAT(a, b) PICGEN_CAT2(a, b)
#define PICGEN_REGISTER(file, fn) static ::picgen::Register PICGEN_CAT(picgen_reg_, __LINE__)(file, fn)
