#include "XCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tovelhost
{
namespace
{
int shiftOf (unsigned long mask)
{
    int shift = 0;

    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return (uint32_t) ((value * 255 + maximum / 2) / maximum);
}

bool convert (XImage* image, WindowPixels& out)
{
    if (image->red_mask == 0 || image->green_mask == 0 || image->blue_mask == 0)
    {
        out.error = "the screen is not a true-colour visual";
        return false;
    }

    out.argb.resize ((size_t) out.width * (size_t) out.height);

    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            out.argb[(size_t) y * (size_t) out.width + (size_t) x] = 0xFF000000u
                | (channel (pixel, image->red_mask) << 16)
                | (channel (pixel, image->green_mask) << 8)
                | channel (pixel, image->blue_mask);
        }

    return true;
}
} // namespace

bool captureXWindow (unsigned long window, WindowPixels& out)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        out.error = "cannot open the X display";
        return false;
    }

    bool ok = false;
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, (Window) window, &attributes) == 0)
        out.error = "no such X window";
    else if (attributes.map_state != IsViewable)
        out.error = "the window is not viewable";
    else
    {
        out.width = attributes.width;
        out.height = attributes.height;

        // The window's own contents include the plug-in's embedded child windows. Should the
        // server refuse (a window partly off the screen), read the same area from the root.
        XImage* image = XGetImage (display, (Window) window, 0, 0, (unsigned) out.width, (unsigned) out.height,
                                   AllPlanes, ZPixmap);
        out.source = "x11-window";

        if (image == nullptr)
        {
            int rootX = 0, rootY = 0;
            Window child = 0;
            const auto root = DefaultRootWindow (display);
            XTranslateCoordinates (display, (Window) window, root, 0, 0, &rootX, &rootY, &child);
            image = XGetImage (display, root, rootX, rootY, (unsigned) out.width, (unsigned) out.height,
                               AllPlanes, ZPixmap);
            out.source = "x11-root";
        }

        if (image == nullptr)
            out.error = "XGetImage failed";
        else
        {
            ok = convert (image, out);
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return ok;
}
} // namespace tovelhost
