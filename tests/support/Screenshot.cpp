/*
 * Renders a window's GTK widget into an off-screen cairo ARGB32 surface and copies its colours
 * into a wxImage. Every cairo and GTK function is resolved at run time from the libraries already
 * in the process.
 */
#include "Screenshot.h"

#include <dlfcn.h>

namespace testsupport {

// The functions are looked up in the process (the toolkit has loaded them), so no
// GTK or cairo headers are needed.
wxImage CaptureScreen(wxWindow* w) {
    using SurfaceCreate = void* (*)(int, int, int);
    using Create = void* (*)(void*);
    using Unary = void (*)(void*);
    using Draw = void (*)(void*, void*);
    using Data = unsigned char* (*)(void*);
    using Stride = int (*)(void*);
    // RTLD_DEFAULT searches the libraries already loaded into the process.
    auto surfaceCreate = reinterpret_cast<SurfaceCreate>(dlsym(RTLD_DEFAULT, "cairo_image_surface_create"));
    auto create = reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "cairo_create"));
    auto destroy = reinterpret_cast<Unary>(dlsym(RTLD_DEFAULT, "cairo_destroy"));
    auto flush = reinterpret_cast<Unary>(dlsym(RTLD_DEFAULT, "cairo_surface_flush"));
    auto surfaceDestroy = reinterpret_cast<Unary>(dlsym(RTLD_DEFAULT, "cairo_surface_destroy"));
    auto data = reinterpret_cast<Data>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_data"));
    auto stride = reinterpret_cast<Stride>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_stride"));
    auto draw = reinterpret_cast<Draw>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
    // The whole window size is drawn, not only the client area.
    const wxSize size = w->GetSize();
    wxImage img(size);
    // A new wxImage starts black, so a missing function leaves that black picture.
    if (!surfaceCreate || !create || !destroy || !flush || !surfaceDestroy || !data || !stride || !draw) return img;
    void* surface = surfaceCreate(0 /* ARGB32 */, size.x, size.y);
    void* cr = create(surface);
    draw(w->GetHandle(), cr);
    // The context is destroyed and the surface flushed before reading, so all drawing has reached
    // the surface memory.
    destroy(cr);
    flush(surface);
    const unsigned char* px = data(surface);
    // Rows may be padded, so row offsets use the stride rather than the width times four.
    const int rowBytes = stride(surface);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char* p = px + y * rowBytes + x * 4;  // B, G, R, A in memory
            // Alpha is dropped; only the colour channels are copied.
            img.SetRGB(x, y, p[2], p[1], p[0]);
        }
    surfaceDestroy(surface);
    return img;
}

}  // namespace testsupport
