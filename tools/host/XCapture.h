#pragma once

// Reads back what the X server shows of a window, as a screenshot tool does. Kept apart from
// JUCE's headers because Xlib's macros (None, Bool, Status, KeyPress) collide with JUCE's names.

#include <cstdint>
#include <string>
#include <vector>

namespace tovelhost
{
struct WindowPixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // row by row, 0xAARRGGBB, alpha always 0xFF
    std::string source;         // which drawable the pixels came from
    std::string error;
};

// `window` is the X window id of a mapped top-level window on $DISPLAY.
bool captureXWindow (unsigned long window, WindowPixels& out);
} // namespace tovelhost
