// The plug-in window: its size at every scale, the scale buttons clicked as a person clicks
// them (with the preference written after every click), the stored scale it opens at, and the
// panel's transform.

#include "WindowTestSupport.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"

using namespace marrowfen;
using test::TempHome;

namespace
{
struct Size
{
    int width, height;
};

// The window's editor with its processor, made the way a host makes them.
struct OpenEditor
{
    OpenEditor() : editor (dynamic_cast<MarrowfenTemplateAudioProcessorEditor*> (processor.createEditorIfNeeded())) {}

    ~OpenEditor()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor);
            delete editor;
        }
    }

    Size size() const { return { editor->getWidth(), editor->getHeight() }; }

    juce::Component& panel() const { return *editor->getChildComponent (0); }

    // The scale buttons by their place on the panel: top left and bottom right.
    Marrowfen_ShapeButton& scaleButton (bool up) const
    {
        for (auto* button : test::childrenOfType<Marrowfen_ShapeButton> (panel()))
            if (button->getShape() == (up ? 1 : 0) && button->getBounds().getTopLeft() == (up ? juce::Point<int> (372, 373) : juce::Point<int>()))
                return *button;

        ADD_FAILURE() << "no scale button";
        return *test::childrenOfType<Marrowfen_ShapeButton> (panel()).front();
    }

    MarrowfenTemplateAudioProcessor processor;
    MarrowfenTemplateAudioProcessorEditor* editor;
};

// The window's size for a scale, through the window's own scale description.
Size sizeAt (float scale)
{
    juce::Component window;
    Marrowfen_EditorInfo info;
    info.component = &window;
    info.setScale (scale);
    return { window.getWidth(), window.getHeight() };
}
} // namespace

TEST (EditorWindow, SizeForEveryScaleStep)
{
    struct Case
    {
        float scale;
        Size size;
    };

    const Case cases[] = {
        { 0.8f, { 313, 314 } }, { 1.0f, { 392, 393 } }, { 1.2f, { 470, 471 } }, { 1.4f, { 548, 550 } },
        { 1.6f, { 627, 628 } }, { 1.8f, { 705, 707 } }, { 2.0f, { 784, 786 } },
        // outside the range: clamped
        { 0.5f, { 313, 314 } }, { -3.0f, { 313, 314 } }, { 2.6f, { 784, 786 } },
        { std::numeric_limits<float>::infinity(), { 784, 786 } },
        // not a number: the natural size
        { std::numeric_limits<float>::quiet_NaN(), { 392, 393 } },
    };

    for (const auto& c : cases)
    {
        const auto size = sizeAt (c.scale);
        EXPECT_EQ (size.width, c.size.width) << "scale " << c.scale;
        EXPECT_EQ (size.height, c.size.height) << "scale " << c.scale;
    }
}

// setScale keeps the window's place, and hides it while resizing it.
TEST (EditorWindow, ResizeKeepsThePlaceAndHidesMeanwhile)
{
    struct Watcher : juce::Component
    {
        void resized() override { visibleWhileResized.push_back (isVisible()); }
        std::vector<bool> visibleWhileResized;
    } window;

    window.setBounds (30, 40, 10, 10);
    window.setVisible (true);
    window.visibleWhileResized.clear();

    Marrowfen_EditorInfo info;
    info.component = &window;
    info.setScale (1.4f);

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (30, 40, 548, 550));
    EXPECT_TRUE (window.isVisible());
    ASSERT_EQ (window.visibleWhileResized.size(), 1u);
    EXPECT_FALSE (window.visibleWhileResized[0]);
    EXPECT_FLOAT_EQ (info.scale, 1.4f);
}

// Clicking scale-up from 1.0: the running 32-bit sum, the size after each click, and the
// preference file after each click (before the window closes). The sixth click changes nothing
// but is still written. Then five clicks down from 2.0 end at 0.9999998 (391 x 392), one more
// at 0.8, and one beyond that stays there.
TEST (EditorWindow, ScaleButtonsStepTheWindowAndStoreEveryClick)
{
    TOVEL_NEEDS_DISPLAY();
    TempHome home;
    OpenEditor window;
    ASSERT_NE (window.editor, nullptr);
    test::OnDesktop desktop (*window.editor);

    EXPECT_EQ (window.size().width, 392);
    EXPECT_EQ (home.storedScale(), "<none>") << "opening writes nothing";

    struct Step
    {
        Size size;
        const char* stored;
    };

    const Step up[] = {
        { { 470, 471 }, "1.2000000476837158" }, { { 548, 550 }, "1.4000000953674316" },
        { { 627, 628 }, "1.6000001430511475" }, { { 705, 707 }, "1.8000001907348633" },
        { { 784, 786 }, "2.0" },                { { 784, 786 }, "2.0" },
    };

    for (const auto& step : up)
    {
        desktop.click (window.scaleButton (true));
        EXPECT_EQ (window.size().width, step.size.width);
        EXPECT_EQ (window.size().height, step.size.height);
        EXPECT_EQ (home.storedScale(), step.stored);
    }

    const Step down[] = {
        { { 705, 707 }, nullptr }, { { 627, 628 }, nullptr }, { { 548, 550 }, nullptr }, { { 470, 471 }, nullptr },
        { { 391, 392 }, "0.9999998211860657" },
        { { 313, 314 }, "0.800000011920929" },
        { { 313, 314 }, "0.800000011920929" },
    };

    for (const auto& step : down)
    {
        desktop.click (window.scaleButton (false));
        EXPECT_EQ (window.size().width, step.size.width);
        EXPECT_EQ (window.size().height, step.size.height);

        if (step.stored != nullptr)
        {
            EXPECT_EQ (home.storedScale(), step.stored);
        }
    }

    // The panel is scaled as a whole; its own bounds never change.
    EXPECT_EQ (window.panel().getBounds(), juce::Rectangle<int> (0, 0, 392, 393));
    EXPECT_EQ (window.panel().getTransform(), juce::AffineTransform::scale (0.8f));
}

// A click at either end still writes the preference: a stored 2.5 opens at 2.0 and is left as
// it is until a click, which stores 2.0 without changing the window; the same below 0.8.
TEST (EditorWindow, ClickAtTheEndWritesThePreference)
{
    TOVEL_NEEDS_DISPLAY();

    struct Case
    {
        const char* stored;
        bool up;
        Size size;
        const char* afterClick;
    };

    for (const auto& c : { Case { "2.5", true, { 784, 786 }, "2.0" }, Case { "0.5", false, { 313, 314 }, "0.800000011920929" } })
    {
        TempHome home;
        home.storeScale (c.stored);
        OpenEditor window;
        test::OnDesktop desktop (*window.editor);

        EXPECT_EQ (window.size().width, c.size.width);
        EXPECT_EQ (home.storedScale(), c.stored) << "opening never rewrites the stored value";

        desktop.click (window.scaleButton (c.up));
        EXPECT_EQ (window.size().width, c.size.width);
        EXPECT_EQ (window.size().height, c.size.height);
        EXPECT_EQ (home.storedScale(), c.afterClick);
    }
}

// The stored scale decides the size the window has before the host first shows it, and the
// panel's transform; what does not read as a number gives the natural size.
// Settings files that the framework's own loader crashed on (a VALUE holding elements with text)
// or read past the end of (UTF-16 just over 8 KB with a character reference across the first
// 8 KB): the editor opens at the stored scale.
TEST (EditorWindow, OpensAtTheStoredScaleFromFilesTheFrameworkCouldNotRead)
{
    const auto head = juce::String ("<PROPERTIES><VALUE name=\"Other\" val=\"");
    const auto longText = head + juce::String::repeatedString ("y", 4096 - 3 - head.length()) + "&#x41;\"/>"
                          + "<VALUE name=\"EditorScale\" val=\"1.4\"/></PROPERTIES>";
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : longText)
        utf16.writeShort ((short) c);
    const juce::String nested ("<PROPERTIES><VALUE name=\"EditorScale\" val=\"1.4\"><a>text<b>more</b></a>x</VALUE></PROPERTIES>");
    for (const auto& bytes : { juce::MemoryBlock (nested.toRawUTF8(), nested.getNumBytesAsUTF8()), utf16.getMemoryBlock() })
    {
        TempHome home;
        ASSERT_TRUE (home.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (home.settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));
        OpenEditor window;
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (window.size().width, 548);
        EXPECT_EQ (window.size().height, 550);
    }
}

TEST (EditorWindow, OpensAtTheStoredScale)
{
    struct Case
    {
        const char* stored;
        Size size;
        float transform;
    };

    const Case cases[] = {
        { "1.4", { 548, 550 }, 1.4f },
        { "1.4000000953674316", { 548, 550 }, 1.4000001f },
        { "2.0", { 784, 786 }, 2.0f },
        { "0.8", { 313, 314 }, 0.8f },
        { "nan", { 392, 393 }, 1.0f },
        { "NaN", { 392, 393 }, 1.0f },
        { "-nan", { 392, 393 }, 1.0f },
        { "inf", { 784, 786 }, 2.0f },
        { "-inf", { 313, 314 }, 0.8f },
        { "1e300", { 784, 786 }, 2.0f },
        { "1e9999999999", { 784, 786 }, 2.0f }, // beyond a double: infinite, without overflow on the way
        { "-1e300", { 313, 314 }, 0.8f },
        { "abc", { 313, 314 }, 0.8f }, // reads as 0, below the range
        { nullptr, { 392, 393 }, 1.0f }, // no settings file
    };

    for (const auto& c : cases)
    {
        TempHome home;

        if (c.stored != nullptr)
            home.storeScale (c.stored);

        OpenEditor window;
        ASSERT_NE (window.editor, nullptr);
        const auto label = c.stored != nullptr ? c.stored : "<no file>";
        EXPECT_EQ (window.size().width, c.size.width) << label;
        EXPECT_EQ (window.size().height, c.size.height) << label;
        EXPECT_EQ (window.panel().getBounds(), juce::Rectangle<int> (0, 0, 392, 393)) << label;
        EXPECT_EQ (window.panel().getTransform(), juce::AffineTransform::scale (c.transform)) << label;
        EXPECT_TRUE (window.panel().isVisible());
        EXPECT_FALSE (window.editor->isResizable());
    }

    // A settings file that is not a properties file: the natural size, and the file keeps its
    // content.
    TempHome home;
    home.settingsFile().getParentDirectory().createDirectory();
    home.settingsFile().replaceWithText ("not a settings file");
    OpenEditor window;
    EXPECT_EQ (window.size().width, 392);
    EXPECT_EQ (window.size().height, 393);
    EXPECT_EQ (home.settingsFile().loadFileAsString(), "not a settings file");
}

// The window fills itself with the background colour; every control draws over it. The scaled
// panel fills the whole window.
TEST (EditorWindow, BackgroundAndScaledPanelFillTheWindow)
{
    TempHome home;
    home.storeScale ("1.4");
    OpenEditor window;
    const auto image = window.editor->createComponentSnapshot (window.editor->getLocalBounds(), true, 1.0f);

    ASSERT_EQ (image.getWidth(), 548);
    EXPECT_EQ (image.getPixelAt (5, 250), Colours::background);   // left of the Size knob
    EXPECT_EQ (image.getPixelAt (280, 63), Colours::background);  // between the header and the strip

    // Knob disc centres, scaled: Size (64, 217) blue, Mix (328, 311) red.
    EXPECT_EQ (image.getPixelAt ((int) (64 * 1.4f), (int) (217 * 1.4f)), Colours::blue);
    EXPECT_EQ (image.getPixelAt ((int) (328 * 1.4f), (int) (311 * 1.4f)), Colours::red);

    // The scale-up bracket sits in the window's bottom right corner.
    const auto bracket = image.getPixelAt (538, 537); // its upright stroke at x 385 of the panel
    EXPECT_EQ (bracket, Colours::grey);
}
