// `editor`: opens the plug-in's editor in a real top-level window, as a host does, optionally
// runs audio through the plug-in meanwhile, and saves a screenshot of what the window shows.

#include "HostCommon.h"
#include "XCapture.h"

#include <cmath>

namespace tovelhost
{
namespace
{
constexpr double editorSampleRate = 48000.0;

// Feeds the plug-in a tone with a little noise from its own thread, paced like a sound card,
// so that whatever the editor shows of the audio has something to show.
class AudioFeeder : public juce::Thread
{
public:
    AudioFeeder (juce::AudioPluginInstance& p, int blockSizeIn)
        : juce::Thread ("tovel_host audio"), plugin (p), blockSize (blockSizeIn)
    {
    }

    ~AudioFeeder() override { stopThread (4000); }

    void run() override
    {
        const int ins = plugin.getTotalNumInputChannels();
        juce::AudioBuffer<float> buffer (juce::jmax (ins, plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        juce::Random noise (1);
        const double step = 2.0 * juce::MathConstants<double>::pi * 220.0 / editorSampleRate;
        const double blockMs = 1000.0 * blockSize / editorSampleRate;
        auto due = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = (float) (0.3 * std::sin (phase) + 0.1 * (noise.nextFloat() * 2.0f - 1.0f));
                phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);

                for (int c = 0; c < ins; ++c)
                    buffer.setSample (c, i, sample);
            }

            midi.clear();
            plugin.processBlock (buffer, midi);
            ++blocksProcessed;

            due += blockMs;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();

            if (wait > 0)
                juce::Thread::wait ((int) std::ceil (wait));
            else
                due = juce::Time::getMillisecondCounterHiRes();
        }
    }

    std::atomic<int> blocksProcessed { 0 };

private:
    juce::AudioPluginInstance& plugin;
    const int blockSize;
    double phase = 0.0;
};

class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow (title, juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        setContentOwned (editor, true);
        setTopLeftPosition (0, 0); // the screen's corner: on screen whatever the editor's size
    }

    void closeButtonPressed() override {}
};

class EditorSession : private juce::Timer
{
public:
    EditorSession (Options o, LoadedPlugin& l, std::function<void (int)> done)
        : options (std::move (o)), loaded (l), finished (std::move (done))
    {
    }

    ~EditorSession() override { close(); }

    // Returns false with an exit code when the window could not be opened.
    bool open (int& code)
    {
        code = exitFailed;

        if (options.positional.size() != 2)
        {
            complain ("usage: tovel_host editor <bundle> <out.png> [--seconds T] [--process-audio] [--prefs-home DIR]");
            code = exitUsage;
            return false;
        }

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            complain ("no X display (set DISPLAY, e.g. to an Xvfb server)");
            return false;
        }

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        pngFile = cwd.getChildFile (options.positional[1]);

        if (! loadPlugin (cwd.getChildFile (options.positional[0]), editorSampleRate, options.blockSize, loaded))
            return false;

        auto& instance = *loaded.instance;

        if (! applySettings (instance, options))
        {
            code = exitUsage;
            return false;
        }

        if (options.processAudio)
        {
            instance.prepareToPlay (editorSampleRate, options.blockSize);
            feeder = std::make_unique<AudioFeeder> (instance, options.blockSize);
            feeder->startThread();
        }

        auto* editor = instance.createEditorIfNeeded();

        if (editor == nullptr)
        {
            complain ("the plug-in gave no editor");
            return false;
        }

        // The window exists on the X server from here on, still unmapped.
        window = std::make_unique<HostWindow> (instance.getName(), editor);
        auto* peer = window->getPeer();

        if (peer == nullptr)
        {
            complain ("the window has no native peer");
            return false;
        }

        std::string why;
        const bool redirected = grabber.redirect (windowId(), why);

        if (! redirected)
            complain ("capture without redirection: " + juce::String (why));

        window->setVisible (true);
        window->toFront (true);
        emit ("editor.open", true);
        startTimer (juce::jmax (1, juce::roundToInt (options.seconds * 1000.0)));
        return true;
    }

    // Runs once the message loop has stopped; the instance itself goes after this, with `loaded`.
    void close()
    {
        stopTimer();
        feeder.reset();
        window.reset(); // the editor goes before the plug-in instance

        if (loaded.instance != nullptr)
            loaded.instance->releaseResources();
    }

private:
    // The window stays open: closing it here would make the plug-in unregister its descriptors
    // from inside a callback of the round that may still call them (see LoadedPlugin).
    void timerCallback() override
    {
        stopTimer();
        finished (capture());
    }

    unsigned long windowId() const
    {
        auto* peer = window->getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    int capture()
    {
        auto* peer = window->getPeer();
        auto* content = window->getContentComponent();

        if (feeder != nullptr)
            emit ("audio.blocks", feeder->blocksProcessed.load());

        emit ("editor.width", content != nullptr ? content->getWidth() : 0);
        emit ("editor.height", content != nullptr ? content->getHeight() : 0);

        juce::Image image;
        WindowPixels pixels;

        if (peer != nullptr && grabber.capture (windowId(), pixels))
        {
            image = juce::Image (juce::Image::ARGB, pixels.width, pixels.height, false);
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));

            emit ("capture.method", juce::String (pixels.source));
            emit ("window.width", pixels.width);
            emit ("window.height", pixels.height);
        }
        else
        {
            // The X server would not give the window's pixels: paint the components instead. A
            // plug-in's own window, embedded from its module, is not among them and stays blank.
            complain ("screen capture failed (" + juce::String (pixels.error) + "); falling back to a component snapshot");
            const auto bounds = peer != nullptr ? peer->getBounds().withZeroOrigin() : window->getLocalBounds();
            image = window->createComponentSnapshot (window->getLocalBounds());
            emit ("capture.method", juce::String ("component-snapshot"));
            emit ("window.width", bounds.getWidth());
            emit ("window.height", bounds.getHeight());
        }

        pngFile.deleteFile();
        juce::FileOutputStream stream (pngFile);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            complain ("cannot write " + pngFile.getFullPathName());
            return exitFailed;
        }

        stream.flush();
        emit ("png.path", pngFile.getFullPathName());
        emit ("png.width", image.getWidth());
        emit ("png.height", image.getHeight());
        return exitOk;
    }

    Options options;
    LoadedPlugin& loaded;
    std::function<void (int)> finished;
    juce::File pngFile;
    std::unique_ptr<AudioFeeder> feeder;
    WindowGrabber grabber;
    std::unique_ptr<HostWindow> window;
};

std::unique_ptr<EditorSession> session;
} // namespace

void startEditor (const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished)
{
    session = std::make_unique<EditorSession> (options, loaded, finished);
    int code = exitOk;

    // A window that failed half-way is closed with the rest, once the loop has stopped.
    if (! session->open (code))
        finished (code);
}

void stopEditor()
{
    session.reset();
}
} // namespace tovelhost
