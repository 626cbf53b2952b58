// Text drawn without the toolkit: Pango and Cairo opened at run time.
#include "OffscreenText.h"

#include <dlfcn.h>

namespace
{

// The few calls used, declared here so that building needs none of the libraries' headers.
// Every object is opaque.
struct TextCalls
{
    // The signatures are written by hand and dlsym checks none of them, so each must match the
    // library's own declaration exactly; a wrong argument type would show only when the call is
    // made.
    void* (*imageSurfaceCreate)(int format, int width, int height) = nullptr;
    void (*surfaceFlush)(void* surface) = nullptr;
    void (*surfaceDestroy)(void* surface) = nullptr;
    unsigned char* (*imageSurfaceData)(void* surface) = nullptr;
    int (*imageSurfaceStride)(void* surface) = nullptr;
    void* (*create)(void* surface) = nullptr;
    void (*destroy)(void* cairo) = nullptr;
    void (*setSourceRgb)(void* cairo, double red, double green, double blue) = nullptr;
    void (*paint)(void* cairo) = nullptr;
    void (*moveTo)(void* cairo, double x, double y) = nullptr;
    void* (*createLayout)(void* cairo) = nullptr;
    void (*showLayout)(void* cairo, void* layout) = nullptr;
    void* (*fontFromString)(const char* description) = nullptr;
    void (*fontFree)(void* font) = nullptr;
    void (*setFont)(void* layout, const void* font) = nullptr;
    void (*setText)(void* layout, const char* text, int length) = nullptr;
    void (*pixelSize)(void* layout, int* width, int* height) = nullptr;
    void (*unref)(void* object) = nullptr;
    // True only when every pointer above was found; otherwise some are null and none may be
    // called.
    bool found = false;
};

// cairo_format_t's CAIRO_FORMAT_RGB24: 32 bits a pixel, blue in the lowest byte.
const int CAIRO_RGB24 = 1;

// Function is deduced from the member being filled, so the cast always gives that member's type. A
// null library, from a dlopen that failed, must not reach dlsym: glibc takes a null handle as a
// search of everything already loaded.
template <typename Function>
bool Find(void* library, const char* name, Function* function)
{
    *function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
    return *function != nullptr;
}

// The table is filled on the first call and kept for the life of the process. A failed search is
// kept too, so later calls return the same result without trying again.
const TextCalls& Calls()
{
    static const TextCalls calls = []
    {
        TextCalls c;
        // The handles are not closed, because the pointers in the static table lead into these
        // libraries.
        void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        void* pango = dlopen("libpango-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* pangoCairo = dlopen("libpangocairo-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        // The chain stops at the first name that is missing, leaving the pointers after it null.
        c.found = Find(cairo, "cairo_image_surface_create", &c.imageSurfaceCreate) &&
                  Find(cairo, "cairo_surface_flush", &c.surfaceFlush) &&
                  Find(cairo, "cairo_surface_destroy", &c.surfaceDestroy) &&
                  Find(cairo, "cairo_image_surface_get_data", &c.imageSurfaceData) &&
                  Find(cairo, "cairo_image_surface_get_stride", &c.imageSurfaceStride) &&
                  Find(cairo, "cairo_create", &c.create) &&
                  Find(cairo, "cairo_destroy", &c.destroy) &&
                  Find(cairo, "cairo_set_source_rgb", &c.setSourceRgb) &&
                  Find(cairo, "cairo_paint", &c.paint) && Find(cairo, "cairo_move_to", &c.moveTo) &&
                  Find(pangoCairo, "pango_cairo_create_layout", &c.createLayout) &&
                  Find(pangoCairo, "pango_cairo_show_layout", &c.showLayout) &&
                  Find(pango, "pango_font_description_from_string", &c.fontFromString) &&
                  Find(pango, "pango_font_description_free", &c.fontFree) &&
                  Find(pango, "pango_layout_set_font_description", &c.setFont) &&
                  Find(pango, "pango_layout_set_text", &c.setText) &&
                  Find(pango, "pango_layout_get_pixel_size", &c.pixelSize) &&
                  Find(gobject, "g_object_unref", &c.unref);
        return c;
    }();
    return calls;
}

// A layout of the text in the font for the Cairo context; the caller unrefs it.
void* MakeLayout(const TextCalls& c, void* cairo, const std::string& text, const void* font)
{
    void* layout = c.createLayout(cairo);
    c.setFont(layout, font);
    // The length is in bytes, not characters: "é" in UTF-8 counts as 2.
    c.setText(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

}  // namespace

bool DrawTextOffscreen(const std::string& text, const std::string& fontName, int* width,
                       int* height, std::vector<unsigned char>* rgba)
{
    *width = 0;
    *height = 0;
    // Cleared before the first return, so a failure leaves an empty picture that agrees with the 0
    // x 0 size.
    rgba->clear();
    const TextCalls& c = Calls();
    if (!c.found)
        return false;
    void* font = c.fontFromString(fontName.c_str());
    // Measured on a surface of its own, as the toolkit measures before it draws.
    void* probe = c.imageSurfaceCreate(CAIRO_RGB24, 1, 1);
    void* probeCairo = c.create(probe);
    void* probeLayout = MakeLayout(c, probeCairo, text, font);
    int w = 0, h = 0;
    // The size comes from the layout, not the surface, so one pixel of surface is enough to
    // measure on.
    c.pixelSize(probeLayout, &w, &h);
    c.unref(probeLayout);
    c.destroy(probeCairo);
    c.surfaceDestroy(probe);
    // Empty text ends here: Pango gives it a line's height but no width.
    if (w <= 0 || h <= 0)
    {
        c.fontFree(font);
        return false;
    }

    void* surface = c.imageSurfaceCreate(CAIRO_RGB24, w, h);
    void* cairo = c.create(surface);
    // White over opaque black makes every colour channel equal to the ink's coverage, 0 to 255,
    // which becomes the alpha below.
    c.setSourceRgb(cairo, 0.0, 0.0, 0.0);
    c.paint(cairo);
    c.setSourceRgb(cairo, 1.0, 1.0, 1.0);
    // Pango places the layout's top left corner at this point, not its baseline, so the text fills
    // the surface from the top.
    c.moveTo(cairo, 0.0, 0.0);
    void* layout = MakeLayout(c, cairo, text, font);
    c.showLayout(cairo, layout);
    // Cairo may still hold drawing back; the flush must come before the pixels are read directly.
    c.surfaceFlush(surface);
    const unsigned char* pixels = c.imageSurfaceData(surface);
    // Bytes from one row to the next as Cairo chose them, which need not be 4 * w.
    const int stride = c.imageSurfaceStride(surface);
    rgba->resize(4 * size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Cairo's top row goes last. With w = 5 and h = 3, the pixel x = 1, y = 0 lands at 4 *
            // (2 * 5 + 1) = 44.
            unsigned char* p = &(*rgba)[4 * (size_t(h - 1 - y) * w + x)];
            p[0] = p[1] = p[2] = 255;
            // The red byte, which the toolkit's image reads back too.
            p[3] = pixels[size_t(y) * stride + 4 * x + 2];
        }
    // Released only after the copy, since pixels points into the surface's own memory.
    c.unref(layout);
    c.destroy(cairo);
    c.surfaceDestroy(surface);
    c.fontFree(font);
    *width = w;
    *height = h;
    return true;
}
