/*
 * Looks up embedded resources by name in a table that ends at a null name, and decodes their PNG
 * bytes into images or bitmaps. An unknown name or failed decode yields an invalid object, never
 * an exception.
 */
#include "VarnelRes.h"

#include <cstring>
#include <wx/mstream.h>

namespace VarnelRes {

const Entry* Find(const char* name) {
    if (!name) return nullptr;
    for (const Entry* e = kEntries; e->name; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

wxImage LoadImage(const char* name) {
    const Entry* e = Find(name);
    if (!e) return wxImage();
    // The PNG handler is registered on first use; registering it again would add a duplicate
    // handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(e->data, e->size);
    wxImage img;
    if (!img.LoadFile(in, wxBITMAP_TYPE_PNG)) return wxImage();
    return img;
}

wxBitmap LoadBitmap(const char* name) {
    wxImage img = LoadImage(name);
    return img.IsOk() ? wxBitmap(img) : wxBitmap();
}

}  // namespace VarnelRes
