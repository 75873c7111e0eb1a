#pragma once

// Reads back what the X server shows of a window, as a screenshot tool does. Kept apart from
// JUCE's headers because Xlib's macros (None, Bool, Status, KeyPress) collide with JUCE's names.

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace tovelhost
{
struct WindowPixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // row by row, 0xAARRGGBB, alpha always 0xFF
    std::string source;         // which drawable the pixels came from
    std::string error;
};

// A connection of its own to $DISPLAY. Several tools may share one X server (tests run in
// parallel), so windows can overlap; a window redirected before it is mapped keeps its own
// contents in an off-screen pixmap (the Composite extension, as a compositing window manager
// uses it), and a capture reads that pixmap rather than the possibly covered screen.
class WindowGrabber
{
public:
    WindowGrabber();
    ~WindowGrabber();

    WindowGrabber (const WindowGrabber&) = delete;
    WindowGrabber& operator= (const WindowGrabber&) = delete;

    bool isConnected() const { return display != nullptr; }

    // Call before the window is mapped. Returns false when the server offers no Composite
    // extension; a capture then reads the window from the screen.
    bool redirect (unsigned long window, std::string& error);

    // `window` is the X window id of a mapped top-level window.
    bool capture (unsigned long window, WindowPixels& out);

private:
    _XDisplay* display = nullptr;
    bool redirected = false;
};
} // namespace tovelhost
