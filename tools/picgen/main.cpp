/*
 * Runs every drawing in the registry and either writes each result as a PNG into the output
 * directory or, with --check, loads the existing PNG and compares its pixels, counting a missing,
 * unreadable or different file as a failure. The helpers below are what drawings use to build
 * their images. The exit status is 2 for bad arguments, 1 if any drawing failed and 0 otherwise.
 */
#include <cstdio>
#include <cstring>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "Picgen.h"

namespace picgen {

// A function-local static is built on its first call, so the list exists whenever it is first
// reached, whatever order files are initialised in.
std::vector<Drawing>& Registry() {
    static std::vector<Drawing> drawings;
    return drawings;
}

wxImage NewTransparent(int w, int h) {
    wxImage img(w, h);
    img.InitAlpha();
    // Both buffers are zeroed, so every pixel a drawing never touches stays black with alpha 0.
    std::memset(img.GetData(), 0, size_t(w) * h * 3);
    std::memset(img.GetAlpha(), 0, size_t(w) * h);
    return img;
}

void SetPixel(wxImage& img, int x, int y, unsigned char r, unsigned char g, unsigned char b,
              unsigned char a) {
    // Writes outside the image are dropped without error, so a drawing may run past the edge of
    // its frame.
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return;
    img.SetRGB(x, y, r, g, b);
    if (img.HasAlpha()) img.SetAlpha(x, y, a);
}

}  // namespace picgen

// Compares pixels, not file bytes: PNG encoders may differ between library versions.
static bool SamePixels(const wxImage& a, const wxImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    const size_t n = size_t(a.GetWidth()) * a.GetHeight();
    if (std::memcmp(a.GetData(), b.GetData(), n * 3) != 0) return false;
    // Alpha is compared only when both images have it; if neither has it, RGB alone decides.
    if (a.HasAlpha() != b.HasAlpha()) return false;
    return !a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), n) == 0;
}

int main(int argc, char** argv) {
    wxInitializer init;
    wxImage::AddHandler(new wxPNGHandler);
    // The check form must be exactly "--check OUTDIR"; in both forms the directory is the last
    // argument.
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: picgen [--check] OUTDIR\n");
        return 2;
    }
    wxString dir = wxString::FromUTF8(argv[argc - 1]);
    int failures = 0;
    for (const auto& d : picgen::Registry()) {
        wxImage img = d.draw();
        wxString path = wxFileName(dir, wxString::FromUTF8(d.file.c_str())).GetFullPath();
        if (check) {
            wxImage old;
            // A failed file is reported and counted, and the loop goes on, so one run lists every
            // drawing that differs.
            if (!wxFileExists(path) || !old.LoadFile(path, wxBITMAP_TYPE_PNG) || !SamePixels(old, img)) {
                std::fprintf(stderr, "differs: %s\n", d.file.c_str());
                ++failures;
            }
        } else if (!img.SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "cannot write %s\n", (const char*)path.utf8_str());
            ++failures;
        } else {
            std::printf("wrote %s (%d x %d)\n", (const char*)path.utf8_str(), img.GetWidth(), img.GetHeight());
        }
    }
    return failures ? 1 : 0;
}
