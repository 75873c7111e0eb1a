/*
 * Reads the pixels of one X window into a WindowPixels, turning the server's image into 0xAARRGGBB
 * values. A caller may first have the window redirected, which makes the server keep its contents
 * off screen; capture then reads that pixmap, and falls back to the window itself when there was
 * no redirection or the pixmap gave no image. Both entry points wait for the window to exist,
 * since it is created on another connection. Failures return false and leave their reason as text.
 */
#include "XCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <thread>

namespace tovelhost
{
namespace
{
// Counts the zero bits below the mask, so 0x00FF0000 gives 16. An empty mask gives 0 instead of
// looping forever.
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

// Scales a colour field of any width to 0..255, rounding to nearest. With mask 0xF800 the maximum
// is 31, and a field of 16 gives (4080 + 15) / 31 = 132. The mask must not be 0, or the division
// has no divisor; convert checks that first.
uint32_t channel (unsigned long pixel, unsigned long mask)
{
    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return (uint32_t) ((value * 255 + maximum / 2) / maximum);
}

// A pixmap's image carries no colour masks; they are the window's visual's.
bool convert (XImage* image, const Visual* visual, WindowPixels& out)
{
    if (image->red_mask == 0 && visual != nullptr)
    {
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
    }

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

// The window was created on JUCE's own connection; wait until the server knows it.
bool waitForWindow (Display* display, Window window, XWindowAttributes& attributes)
{
    // At most 200 tries 10 ms apart, so about two seconds before giving up.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        if (XGetWindowAttributes (display, window, &attributes) != 0)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return false;
}
} // namespace

WindowGrabber::WindowGrabber() : display (XOpenDisplay (nullptr)) {}

WindowGrabber::~WindowGrabber()
{
    // Closing the connection also ends the redirection.
    if (display != nullptr)
        XCloseDisplay (display);
}

bool WindowGrabber::redirect (unsigned long window, std::string& error)
{
    if (display == nullptr)
    {
        error = "cannot open the X display";
        return false;
    }

    // The minor version goes in as the one this client asks for and comes back as the one the
    // server grants.
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;

    if (! XCompositeQueryExtension (display, &eventBase, &errorBase)
        || XCompositeQueryVersion (display, &major, &minor) == 0 || (major == 0 && minor < 2))
    {
        error = "the X server has no Composite extension 0.2";
        return false;
    }

    XWindowAttributes attributes {};

    if (! waitForWindow (display, (Window) window, attributes))
    {
        error = "the window never appeared on the X server";
        return false;
    }

    XCompositeRedirectWindow (display, (Window) window, CompositeRedirectAutomatic);
    // Waits until the server has handled the redirection, so that a window mapped after this call
    // is already covered by it.
    XSync (display, False);
    // The flag belongs to the grabber and not to a window: from here on capture tries the pixmap
    // for whichever window it is given.
    redirected = true;
    return true;
}

bool WindowGrabber::capture (unsigned long window, WindowPixels& out)
{
    if (display == nullptr)
    {
        out.error = "cannot open the X display";
        return false;
    }

    XWindowAttributes attributes {};

    if (! waitForWindow (display, (Window) window, attributes))
    {
        out.error = "no such X window";
        return false;
    }

    if (attributes.map_state != IsViewable)
    {
        out.error = "the window is not viewable";
        return false;
    }

    out.width = attributes.width;
    out.height = attributes.height;
    XImage* image = nullptr;

    if (redirected)
    {
        // The pixmap holds the window with its border; the contents start inside it.
        const auto pixmap = XCompositeNameWindowPixmap (display, (Window) window);
        image = XGetImage (display, pixmap, attributes.border_width, attributes.border_width,
                           (unsigned) out.width, (unsigned) out.height, AllPlanes, ZPixmap);
        // The image is a copy on the client's side, so the pixmap can go before the pixels are
        // converted.
        XFreePixmap (display, pixmap);
        out.source = "x11-composite";
    }

    if (image == nullptr)
    {
        // What the screen shows of the window, including the plug-in's embedded child window.
        image = XGetImage (display, (Window) window, 0, 0, (unsigned) out.width, (unsigned) out.height,
                           AllPlanes, ZPixmap);
        out.source = "x11-window";
    }

    if (image == nullptr)
    {
        out.error = "XGetImage failed";
        return false;
    }

    const bool ok = convert (image, attributes.visual, out);
    XDestroyImage (image);
    return ok;
}
} // namespace tovelhost
