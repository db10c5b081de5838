/*
 * Decodes the window icon from the PNG bytes linked into the program, using a GdkPixbuf loader,
 * into an Icon of tightly packed RGBA rows. A failure to create the loader, or to write or close
 * it, throws runtime_error with GLib's message, or a fixed text when there is none.
 */
#include "shell/gtk/shell.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

extern const unsigned char quartela_icon_png[];
extern const std::size_t quartela_icon_png_size;

namespace quartela::shell::gtk {

std::optional<Icon> load_default_window_icon() {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (!loader) {
        std::string message = error ? error->message : "no PNG loader";
        g_clear_error(&error);
        throw std::runtime_error("cannot read the window icon: " + message);
    }
    bool ok = gdk_pixbuf_loader_write(loader, quartela_icon_png, quartela_icon_png_size, &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    if (!ok) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        g_object_unref(loader);
        throw std::runtime_error("cannot read the window icon: " + message);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // Adding alpha gives four channels even for a PNG without them. FALSE means no colour is made
    // transparent.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    Icon icon;
    icon.width = gdk_pixbuf_get_width(rgba);
    icon.height = gdk_pixbuf_get_height(rgba);
    int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    icon.rgba.resize(static_cast<size_t>(icon.width) * icon.height * 4);
    // Rows are copied one at a time because the pixbuf's rowstride can exceed width times 4. A
    // 3-pixel row holds 12 bytes of pixels, but its row in the pixbuf may be longer.
    for (int row = 0; row < icon.height; ++row) {
        std::memcpy(icon.rgba.data() + static_cast<size_t>(row) * icon.width * 4, pixels + static_cast<size_t>(row) * stride,
                    static_cast<size_t>(icon.width) * 4);
    }
    g_object_unref(rgba);
    // The pixbuf from get_pixbuf belongs to the loader and is released with it; rgba is a new
    // pixbuf with its own reference.
    g_object_unref(loader);
    return icon;
}

}  // namespace quartela::shell::gtk
