// Writes a PNG icon scaled down to a square size, for the icon theme's smaller sizes:
//   scale_icon <source.png> <size> <output.png>
// Refuses to scale up: a larger size than the source's would only be blurred.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char* what, GError* error) {
    std::fprintf(stderr, "scale_icon: %s%s%s\n", what, error ? ": " : "", error ? error->message : "");
    g_clear_error(&error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: scale_icon <source.png> <size> <output.png>", nullptr);
    int size = std::atoi(argv[2]);
    GError* error = nullptr;
    GdkPixbuf* source = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!source) return fail("cannot read the source icon", error);
    int width = gdk_pixbuf_get_width(source), height = gdk_pixbuf_get_height(source);
    if (width != height) return fail("the source icon is not square", nullptr);
    if (size <= 0 || size > width) return fail("the size must be positive and no larger than the source", nullptr);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_HYPER);
    bool saved = gdk_pixbuf_save(scaled, argv[3], "png", &error, nullptr);
    g_object_unref(scaled);
    g_object_unref(source);
    return saved ? 0 : fail("cannot write the icon", error);
}
