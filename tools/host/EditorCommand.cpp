// `editor`: opens the plug-in's editor in a real top-level window, as a host does, optionally
// runs audio through the plug-in meanwhile, and saves a screenshot of what the window shows.
// `editors`: two instances with their editors open, then the first editor and instance going.

#include "HostCommon.h"
#include "XCapture.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cxxabi.h>

#include <cmath>
#include <typeinfo>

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

unsigned long windowIdOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// What the X server shows of the window. When the server will not give its pixels, the window's
// components are painted instead: a plug-in's own window, embedded from its module, is not among
// them and stays blank.
juce::Image photograph (WindowGrabber& grabber, juce::Component& window, juce::String& method)
{
    WindowPixels pixels;

    if (window.getPeer() != nullptr && grabber.capture (windowIdOf (window), pixels))
    {
        juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));

        method = pixels.source;
        return image;
    }

    complain ("screen capture failed (" + juce::String (pixels.error) + "); falling back to a component snapshot");
    method = "component-snapshot";
    return window.createComponentSnapshot (window.getLocalBounds());
}

bool writePng (const juce::Image& image, const juce::File& pngFile)
{
    pngFile.deleteFile();
    juce::FileOutputStream stream (pngFile);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        complain ("cannot write " + pngFile.getFullPathName());
        return false;
    }

    stream.flush();
    return true;
}

// Makes the window of a host's for the instance's editor, redirects it for capture while it is
// still unmapped, and shows it. Returns false (after a diagnostic) when there is no window.
bool showEditor (juce::AudioPluginInstance& instance, WindowGrabber& grabber, std::unique_ptr<HostWindow>& window)
{
    auto* editor = instance.createEditorIfNeeded();

    if (editor == nullptr)
    {
        complain ("the plug-in gave no editor");
        return false;
    }

    // The window exists on the X server from here on, still unmapped.
    window = std::make_unique<HostWindow> (instance.getName(), editor);

    if (window->getPeer() == nullptr)
    {
        complain ("the window has no native peer");
        return false;
    }

    std::string why;

    if (! grabber.redirect (windowIdOf (*window), why))
        complain ("capture without redirection: " + juce::String (why));

    window->setVisible (true);
    window->toFront (true);
    return true;
}

bool haveDisplay()
{
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return true;

    complain ("no X display (set DISPLAY, e.g. to an Xvfb server)");
    return false;
}

// Loads an instance, applies the settings and, when asked, runs audio through it from a thread of
// its own. Returns an exit code.
int loadAndStart (const Options& options, LoadedPlugin& loaded, bool processAudio, std::unique_ptr<AudioFeeder>& feeder)
{
    if (! loadPlugin (juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[0]),
                      editorSampleRate, options.blockSize, loaded))
        return exitFailed;

    auto& instance = *loaded.instance;

    if (! applySettings (instance, options))
        return exitUsage;

    if (processAudio)
    {
        instance.prepareToPlay (editorSampleRate, options.blockSize);
        feeder = std::make_unique<AudioFeeder> (instance, options.blockSize);
        feeder->startThread();
    }

    return exitOk;
}

// The editor goes before its instance, and the audio stops before the instance is released.
void closeShown (LoadedPlugin& loaded, std::unique_ptr<AudioFeeder>& feeder, std::unique_ptr<HostWindow>& window)
{
    feeder.reset();
    window.reset();

    if (loaded.instance != nullptr)
        loaded.instance->releaseResources();
}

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

        if (! haveDisplay())
            return false;

        pngFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[1]);
        code = loadAndStart (options, loaded, options.processAudio, feeder);

        if (code != exitOk)
            return false;

        code = exitFailed;

        if (! showEditor (*loaded.instance, grabber, window))
            return false;

        emit ("editor.open", true);
        startTimer (juce::jmax (1, juce::roundToInt (options.seconds * 1000.0)));
        code = exitOk;
        return true;
    }

    // Runs once the message loop has stopped; the instance itself goes after this, with `loaded`.
    void close()
    {
        stopTimer();
        closeShown (loaded, feeder, window);
    }

private:
    // The window stays open: closing it here would make the plug-in unregister its descriptors
    // from inside a callback of the round that may still call them (see LoadedPlugin).
    void timerCallback() override
    {
        stopTimer();
        finished (capture());
    }

    int capture()
    {
        if (feeder != nullptr)
            emit ("audio.blocks", feeder->blocksProcessed.load());

        auto* content = window->getContentComponent();
        emit ("editor.width", content != nullptr ? content->getWidth() : 0);
        emit ("editor.height", content != nullptr ? content->getHeight() : 0);

        juce::String method;
        const auto image = photograph (grabber, *window, method);
        emit ("capture.method", method);
        emit ("window.width", image.getWidth());
        emit ("window.height", image.getHeight());

        if (! writePng (image, pngFile))
            return exitFailed;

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

// The host's frame of a view: JUCE's editor window for a VST3 plug-in is the view's frame too,
// through a private base, which a cast cannot reach; the window's type information says where
// that base lies in it.
Steinberg::IPlugFrame* frameOf (juce::Component* editor)
{
    if (editor == nullptr)
        return nullptr;

    const auto* type = dynamic_cast<const abi::__vmi_class_type_info*> (&typeid (*editor));

    if (type == nullptr)
        return nullptr;

    for (unsigned i = 0; i < type->__base_count; ++i)
    {
        const auto& base = type->__base_info[i];

        if (! base.__is_virtual_p() && *base.__base_type == typeid (Steinberg::IPlugFrame))
            return reinterpret_cast<Steinberg::IPlugFrame*> (static_cast<char*> (dynamic_cast<void*> (editor)) + base.__offset());
    }

    return nullptr;
}

// The run loop the host's frame hands a view that asks for one.
Steinberg::Linux::IRunLoop* runLoopOf (HostWindow* window)
{
    auto* frame = frameOf (window != nullptr ? window->getContentComponent() : nullptr);
    void* loop = nullptr;

    if (frame == nullptr || frame->queryInterface (Steinberg::Linux::IRunLoop::iid, &loop) != Steinberg::kResultOk)
        return nullptr;

    return static_cast<Steinberg::Linux::IRunLoop*> (loop);
}

// `editors`: two instances, audio running through both and both editors open on the host's one
// run loop, as a host shows two tracks' plug-ins. Then, one step at a time, the first editor
// closes and the first instance goes. At each stage the second window is photographed a few
// times in a row (its slice display follows the audio), then before and after the host moves
// its Mix (as automation or the host's generic controls do), into <folder>/<stage>-*.png.
class TwoEditorsSession : private juce::Timer
{
public:
    TwoEditorsSession (Options o, LoadedPlugin& l, std::function<void (int)> done)
        : options (std::move (o)), second (l), finished (std::move (done))
    {
    }

    ~TwoEditorsSession() override { close(); }

    bool open (int& code)
    {
        code = exitUsage;

        if (options.positional.size() != 2)
        {
            complain ("usage: tovel_host editors <bundle> <out-folder> [--set Name=Value]... [--prefs-home DIR]");
            return false;
        }

        code = exitFailed;

        if (! haveDisplay())
            return false;

        folder = juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[1]);

        if (! folder.createDirectory())
        {
            complain ("cannot make " + folder.getFullPathName());
            return false;
        }

        for (auto* shown : { &first, &secondShown })
        {
            code = loadAndStart (options, shown == &first ? firstLoaded : second, true, shown->feeder);

            if (code != exitOk)
                return false;
        }

        code = exitFailed;

        if (! showEditor (*firstLoaded.instance, grabber, first.window) || ! showEditor (*second.instance, grabber, secondShown.window))
            return false;

        auto* loopOfFirst = runLoopOf (first.window.get());
        emit ("runloop.first", loopOfFirst != nullptr);
        emit ("runloop.shared", loopOfFirst != nullptr && loopOfFirst == runLoopOf (secondShown.window.get()));

        planStage ("both", [] { return true; });
        planStage ("first-closed", [this]
        {
            first.window.reset();
            return true;
        });
        planStage ("first-removed", [this]
        {
            closeShown (firstLoaded, first.feeder, first.window);
            firstLoaded.instance.reset();
            return true;
        });

        emit ("editors.open", true);
        startTimer (settleMs);
        code = exitOk;
        return true;
    }

    // Runs once the message loop has stopped: every editor before its instance.
    void close()
    {
        stopTimer();
        closeShown (second, secondShown.feeder, secondShown.window);
        closeShown (firstLoaded, first.feeder, first.window);
    }

private:
    static constexpr int settleMs = 500, frameMs = 150, motionFrames = 6, afterChangeMs = 600;

    struct Shown
    {
        std::unique_ptr<AudioFeeder> feeder;
        std::unique_ptr<HostWindow> window;
    };

    struct Step
    {
        std::function<bool()> action;
        int waitAfterMs;
    };

    // A stage: what changes, time to settle, the photographs while audio runs, then the host
    // moves Mix to a value of this stage's own and the window is photographed once it had time
    // to show it.
    void planStage (const juce::String& name, std::function<bool()> change)
    {
        const auto stage = stageCount++;
        steps.push_back ({ std::move (change), settleMs });

        for (int k = 0; k < motionFrames; ++k)
            steps.push_back ({ [this, name, k] { return photographSecond (name + "-motion-" + juce::String (k)); }, frameMs });

        steps.push_back ({ [this, name, stage]
        {
            if (! photographSecond (name + "-before"))
                return false;

            auto* mix = findParameter (*second.instance, "Mix");

            if (mix == nullptr)
            {
                complain ("the plug-in has no parameter named \"Mix\"");
                return false;
            }

            mix->setValueNotifyingHost (0.8f - 0.2f * (float) stage);
            emit (name + ".mix", mix->getCurrentValueAsText());
            return true;
        }, afterChangeMs });

        steps.push_back ({ [this, name]
        {
            emit (name + ".blocks", secondShown.feeder->blocksProcessed.load());
            return photographSecond (name + "-after");
        }, 0 });
    }

    bool photographSecond (const juce::String& name)
    {
        juce::String method;
        const auto image = photograph (grabber, *secondShown.window, method);
        emit ("png." + name, method);
        return writePng (image, folder.getChildFile (name + ".png"));
    }

    // The windows stay open at the end, for the reason EditorSession's do; the steps before close
    // the first window and remove the first instance while the second instance holds the host's
    // run loop, so no descriptor callback of this round can reach a freed loop.
    void timerCallback() override
    {
        stopTimer();

        while (nextStep < steps.size())
        {
            const auto& step = steps[nextStep++];

            if (! step.action())
            {
                finished (exitFailed);
                return;
            }

            if (step.waitAfterMs > 0 && nextStep < steps.size())
            {
                startTimer (step.waitAfterMs);
                return;
            }
        }

        finished (exitOk);
    }

    Options options;
    LoadedPlugin firstLoaded;
    LoadedPlugin& second;
    std::function<void (int)> finished;
    juce::File folder;
    WindowGrabber grabber;
    Shown first, secondShown;
    std::vector<Step> steps;
    size_t nextStep = 0;
    int stageCount = 0;
};

std::unique_ptr<EditorSession> session;
std::unique_ptr<TwoEditorsSession> twoEditors;

template <typename Session>
void start (std::unique_ptr<Session>& slot, const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished)
{
    slot = std::make_unique<Session> (options, loaded, finished);
    int code = exitOk;

    // A window that failed half-way is closed with the rest, once the loop has stopped.
    if (! slot->open (code))
        finished (code);
}
} // namespace

void startEditor (const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished)
{
    start (session, options, loaded, std::move (finished));
}

void startTwoEditors (const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished)
{
    start (twoEditors, options, loaded, std::move (finished));
}

void stopEditor()
{
    session.reset();
    twoEditors.reset();
}
} // namespace tovelhost
