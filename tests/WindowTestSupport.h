#pragma once

// Helpers for the window tests: the message loop, a real mouse on a desktop
// window, and reading back painted pixels.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ControlTestSupport.h"
#include "PixelTestSupport.h"
#include "TempHome.h"

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace marrowfen::test
{
// Runs the message loop of this (the message) thread for about `milliseconds`.
inline void pump (int milliseconds) { marrowfen::test::deliverAsyncUpdates (milliseconds); }

// Runs the message loop until `done` holds or `milliseconds` have passed; returns `done`.
inline bool pumpUntil (const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

#define TOVEL_NEEDS_DISPLAY()                                                                \
    if (! marrowfen::test::haveDisplay())                                              \
        GTEST_SKIP() << "needs an X display (tools/test.sh starts Xvfb)"

// JUCE installs its X error handler only in a JUCE application (as the test host is); a test
// program gets Xlib's default handler, which ends the process on the first error a window
// manager-less server reports. Install one that ignores them, as JUCE's own does.
inline void ignoreXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            {
                setHandler ([] (void*, void*) { return 0; });
                return true;
            }

        return false;
    }();

    juce::ignoreUnused (installed);
}

// Puts a component on the desktop as a window of its own, so a mouse can be used on it.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        ignoreXErrors();
        component.setTopLeftPosition (40, 40);
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnDesktop()
    {
        release();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        component.removeFromDesktop();
    }

    // Presses the left mouse button over `target` at `local` (its own coordinates) with the
    // given keyboard modifiers, as the window system reports a person's press.
    void press (juce::Component& target, juce::Point<float> local, int keyModifiers = 0,
                int button = juce::ModifierKeys::leftButtonModifier)
    {
        position = toPeer (target, local);
        moveTo (position, keyModifiers);
        send (position, juce::ModifierKeys (keyModifiers | button));
        held = keyModifiers;
        isDown = true;
    }

    void release()
    {
        if (isDown)
            send (position, juce::ModifierKeys (held));
        isDown = false;
    }

    void click (juce::Component& target, int keyModifiers = 0, int button = juce::ModifierKeys::leftButtonModifier)
    {
        press (target, target.getLocalBounds().toFloat().getCentre(), keyModifiers, button);
        release();
    }

    // Moves the mouse over `target` without pressing it.
    void hover (juce::Component& target, juce::Point<float> local) { moveTo (toPeer (target, local), 0); }

private:
    juce::Point<float> toPeer (juce::Component& target, juce::Point<float> local) const
    {
        return component.getLocalPoint (&target, local);
    }

    void moveTo (juce::Point<float> p, int keyModifiers) { send (p, juce::ModifierKeys (keyModifiers)); }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        auto* peer = component.getPeer();
        ASSERT_NE (peer, nullptr);
        time += 20;
        // The window system keeps the keyboard modifiers here; mouse events read them back.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    juce::Point<float> position;
    int held = 0;
    bool isDown = false;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// The component painted at its own size onto a transparent image.
inline juce::Image snapshot (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Half-open runs [start, end) of pixels whose alpha is at least half, along a row or a column.
struct Run
{
    int start, end;
};

inline std::vector<Run> inkedRuns (const juce::Image& image, bool alongRow, int index)
{
    std::vector<Run> runs;
    const int length = alongRow ? image.getWidth() : image.getHeight();
    int start = -1;

    for (int i = 0; i <= length; ++i)
    {
        const bool on = i < length
                     && (alongRow ? image.getPixelAt (i, index) : image.getPixelAt (index, i)).getAlpha() >= 128;

        if (on && start < 0)
            start = i;
        else if (! on && start >= 0)
        {
            runs.push_back ({ start, i });
            start = -1;
        }
    }

    return runs;
}

// The components of `parent`'s children that are of type T, in stacking order (bottom first).
template <typename T>
std::vector<T*> childrenOfType (juce::Component& parent)
{
    std::vector<T*> found;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);

    return found;
}

// Top-level windows of type T that are showing, newest last.
template <typename T>
std::vector<T*> openWindows()
{
    std::vector<T*> found;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<T*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->isShowing())
                found.push_back (window);

    return found;
}
} // namespace marrowfen::test
