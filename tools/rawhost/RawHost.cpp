// tovel_rawhost: a raw VST3 host for Linux that drives the module's interfaces directly, as a
// careless host would, and checks that the module survives what it is handed.
//
// It loads the module with dlopen (ModuleEntry, GetPluginFactory, ..., ModuleExit) and runs a
// table of call sequences, each in a process of its own under a deadline, so that a crash, an
// abort, a sanitizer report or a hang fails that sequence alone. Each sequence checks what a host
// sees: return codes, sample values, the saved state.
//
// Usage: tovel_rawhost MODULE [--label TEXT]   runs the whole table, prints one line per
//                                              sequence and the count line; non-zero on failure
//        tovel_rawhost MODULE --case KEY       runs one sequence in this process
//        tovel_rawhost --list                  lists the sequences
// MODULE is the shared object inside the bundle (Contents/x86_64-linux/<name>.so). The editor
// sequence needs an X display (DISPLAY) and skips itself without one.

#define INIT_CLASS_IID // this unit defines the interface ids of the SDK headers below
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include "HostSupport.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

using namespace Steinberg;
using namespace tovel::host;

namespace
{
// Exit status of a sequence that skipped itself. It must differ from the 0 and 1 of a finished
// sequence, the 2 of a bad command line and the 127 of a failed exec.
constexpr int kSkipStatus = 77;
// Applies to each child process and not to the table as a whole, so a slow sequence takes no time
// from the next.
constexpr int kDeadlineSeconds = 90;

// Used on both sides: in a child it collects the checks of one sequence, in the driver it collects
// the outcomes of the children.
Report report;

//==============================================================================
// The loaded module, as a Linux host loads it.
struct Module
{
    // Stays null until dlopen succeeds, and is also what ModuleEntry is given.
    void* handle = nullptr;
    // A reference held from load to unload. Instances borrow it through the global module.
    IPluginFactory* factory = nullptr;
    bool (*moduleExit)() = nullptr;

    // Fails at the first step that does not work and leaves the fields as far as they got; unload
    // checks each one, so it may follow a failed load.
    bool load (const char* path)
    {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at some later
        // call in a sequence. RTLD_LOCAL keeps the module's symbols out of the lookup for
        // libraries loaded afterwards.
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            std::printf ("  dlopen: %s\n", dlerror());
            return false;
        }
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (dlsym (handle, "GetPluginFactory"));
        // The order matters: the three symbols must be present before the entry function runs, and
        // the entry function must succeed before the factory is asked for.
        if (entry == nullptr || moduleExit == nullptr || getFactory == nullptr || ! entry (handle))
            return false;
        factory = getFactory();
        return factory != nullptr;
    }

    // Undoes load backwards: the factory's release and ModuleExit both run code inside the module,
    // so dlclose has to come last. All objects made by the factory must be gone by now.
    void unload()
    {
        if (factory != nullptr)
            factory->release();
        if (moduleExit != nullptr)
            moduleExit();
        if (handle != nullptr)
            dlclose (handle);
        factory = nullptr;
        handle = nullptr;
    }
};

// Instance and parameterIds dereference the factory in here without a check, so they may be used
// only after a successful load. runCase keeps to that by starting a sequence only then.
Module module;

//==============================================================================
// The host's audio buffers for one process call: n samples per channel, inputs filled with noise,
// outputs with a value the module would never write (so that untouched outputs show).
constexpr float kUntouched = 1234.5f;

// The buffers and bus structures come from ProcessBuffers; sequences bend data, inBus or outBus
// after construction to hand over something malformed.
struct Block : ProcessBuffers
{
    Block (int32 n, int32 inChannels = 2, int32 outChannels = 2, uint32_t seed = 1) : ProcessBuffers (n, inChannels, outChannels)
    {
        for (size_t c = 0; c < in.size(); ++c)
        {
            // Each channel gets its own seed, the given one plus the channel index, so left and
            // right carry different noise.
            const auto signal = noise (in[c].size(), seed + static_cast<uint32_t> (c), 0.5f);
            std::copy (signal.begin(), signal.end(), in[c].begin());
        }
        refill();
    }

    // Needed before a block is used again, since otherwise the results of the previous call would
    // count as output of the next.
    void refill()
    {
        for (auto& c : out)
            std::fill (c.begin(), c.end(), kUntouched);
    }

    // Looks at the outputs only. Samples the module left alone count as finite too, because the
    // fill value is an ordinary number.
    bool finite() const
    {
        for (const auto& c : out)
            for (float v : c)
                if (! std::isfinite (v))
                    return false;
        return true;
    }

    // An exact comparison is right here: 1234.5 has an exact float representation and is only
    // stored and read back. One changed sample in one channel makes this false.
    bool untouched() const
    {
        for (const auto& c : out)
            for (float v : c)
                if (v != kUntouched)
                    return false;
        return true;
    }

    // A NaN sample does not show in the result, because std::max keeps its first argument when the
    // comparison with NaN is false. Callers that care therefore check finite() as well.
    float peak() const
    {
        float p = 0.0f;
        for (const auto& c : out)
            for (float v : c)
                p = std::max (p, std::fabs (v));
        return p;
    }
};

//==============================================================================
// One plug-in instance: the component with its processor and, when asked for, the controller
// connected to it both ways, as hosts connect them.
struct Instance
{
    // This and the four pointers below each hold a reference of their own when not null, given
    // back by release(). Several may lead to the same object, which is why each is released
    // separately.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Set by the first terminate(), and tells the destructor that the component may no longer be
    // stopped.
    bool terminated = false;
    // Set by the first start(), so that the next one stops the processor before setting it up
    // again.
    bool started = false;

    // Goes as far as it can and returns at the first failure, leaving the later pointers null.
    // ok() and withController() tell the caller how far it got.
    explicit Instance (bool withController = false)
    {
        component = createFrom<Vst::IComponent> (*module.factory, componentId);
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;
        processor = queryFrom<Vst::IAudioProcessor> (component);
        if (! withController)
            return;
        controller = createFrom<Vst::IEditController> (*module.factory, controllerId);
        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;
        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        // Both ends are needed, since each side is told about the other. With one missing nothing
        // is connected, and terminate() uses the same test before it disconnects.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    // The processor is queried only after the component initialised, so a processor stands for
    // both.
    bool ok() const { return processor != nullptr; }
    bool withController() const { return componentPoint != nullptr && controllerPoint != nullptr; }

    // A host's usual start (after a stop, when it ran): layout, set-up, buses on, active, processing.
    bool start (double rate = kSampleRate, int32 maxBlock = kMaxBlock,
                Vst::SpeakerArrangement in = Vst::SpeakerArr::kStereo, Vst::SpeakerArrangement out = Vst::SpeakerArr::kStereo)
    {
        // Set-up and layout may change only while the component is inactive, so a running instance
        // first stops processing and then deactivates, the reverse of starting.
        if (ok() && started)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        // Set even when the start below fails, so a later start() still stops whatever part of it
        // took effect.
        started = true;
        return ok() && startProcessing (*component, *processor, rate, maxBlock, in, out);
    }

    // The changes pointer is written on each call, so a block that is used again does not carry
    // the previous call's automation. The processor must exist; callers check ok() or a successful
    // start first.
    tresult process (Block& block, Vst::IParameterChanges* changes = nullptr)
    {
        block.data.inputParameterChanges = changes;
        return processor->process (block.data);
    }

    // Blocks of noise through the instance; true when every one returned kResultTrue with a
    // finite output. The largest output magnitude goes to `peak`.
    bool processBlocks (int count, int32 n, float* peak = nullptr)
    {
        bool good = true;
        for (int b = 0; b < count; ++b)
        {
            // Two seeds per block, one for each channel: block 0 uses 1 and 2, block 1 uses 3 and
            // 4, so no noise repeats within a run.
            Block block (n, 2, 2, static_cast<uint32_t> (b * 2 + 1));
            // The earlier verdict stands last in the condition, so that the block is processed
            // even after an earlier one failed.
            good = process (block) == kResultTrue && block.finite() && good;
            // The caller's value is raised and not reset, so it has to start at 0 and can gather
            // several runs.
            if (peak != nullptr)
                *peak = std::max (*peak, block.peak());
        }
        return good;
    }

    // Runs once; later calls return at once, so a sequence may terminate early and leave the rest
    // to the destructor. The pointers stay valid until release(), which lets a sequence call into
    // a terminated instance.
    void terminate()
    {
        if (terminated)
            return;
        terminated = true;
        // The two sides let go of each other before either is terminated, so neither keeps a peer
        // that has already shut down.
        if (withController())
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
    }

    // Gives back the interfaces queried from the component and controller before those two
    // themselves. The pointers are cleared afterwards, so a second call does nothing.
    void release()
    {
        for (FUnknown* object : std::initializer_list<FUnknown*> { componentPoint, controllerPoint, processor, controller, component })
            if (object != nullptr)
                object->release();
        componentPoint = controllerPoint = nullptr;
        processor = nullptr;
        controller = nullptr;
        component = nullptr;
    }

    ~Instance()
    {
        // After an early terminate() the stop calls are left out, since they would reach a
        // component that has already shut down.
        if (processor != nullptr && ! terminated)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        terminate();
        release();
    }
};

// The host-side ids of the eight parameters and the bypass, in the controller's order.
std::vector<Vst::ParamID> parameterIds()
{
    // A short-lived instance just for the question: it is terminated and released on return,
    // before the caller makes its own. The list is empty when no controller could be created.
    Instance instance (true);
    std::vector<Vst::ParamID> ids;
    if (instance.controller != nullptr)
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
        {
            // A parameter whose info is refused is left out, so callers check the number of ids
            // before they index into the list.
            Vst::ParameterInfo info {};
            if (instance.controller->getParameterInfo (i, info) == kResultOk)
                ids.push_back (info.id);
        }
    return ids;
}

//==============================================================================
// The host's run loop for the editor on Linux: the plug-in registers file descriptors and timers
// through the view's frame; the host calls them back from its own (this) thread.
class Frame : public HostObject<IPlugFrame, Linux::IRunLoop>
{
public:
    // Grants the requested size by telling the view straight away. The host's X window keeps its
    // own size.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // The handler is stored as a plain pointer without taking a reference, so the plug-in has
        // to unregister it before it goes away.
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes each entry of this handler, so one that registered several descriptors is gone
        // after a single call.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }), handlers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        // The first call is due one full interval from now, not at once.
        timers.push_back ({ handler, milliseconds, now() + static_cast<int64_t> (milliseconds) });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        // Matches by handler alone, so all timers of that handler end together, whatever their
        // intervals.
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }), timers.end());
        return kResultTrue;
    }

    // Serves the registered descriptors and timers for about `milliseconds`.
    void run (int milliseconds)
    {
        const auto until = now() + milliseconds;
        while (now() < until)
        {
            // Built anew in each round, because the callbacks of the previous round may have added
            // or removed descriptors.
            std::vector<pollfd> fds;
            for (const auto& h : handlers)
                fds.push_back ({ h.second, POLLIN, 0 });
            // Waits at most 5 ms, so timers are looked at regularly even when no descriptor is
            // ready. With no descriptors at all this is a plain short sleep.
            poll (fds.data(), fds.size(), 5);
            // Hang-up and error count as ready as well, so that the handler gets to see a closed
            // connection.
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& h : std::vector (handlers)) // a callback may change the list
                        if (h.second == fds[i].fd)
                            h.first->onFDIsSet (h.second);
            for (auto& t : std::vector (timers))
                if (now() >= t.due)
                {
                    // The loop walks over a copy, so the new due time has to go into the live
                    // list, and before the callback, which may change that list. It counts from
                    // now, so missed ticks are not made up: a 20 ms timer due at 100 and served at
                    // 170 runs once and is next due at 190.
                    for (auto& live : timers)
                        if (live.handler == t.handler)
                            live.due = now() + static_cast<int64_t> (live.interval);
                    t.handler->onTimer();
                }
        }
    }

private:
    struct Timer
    {
        // Borrowed like the event handlers; no reference is taken.
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        // In milliseconds on the clock of now(), comparable only with values from there.
        int64_t due;
    };

    // A steady clock, so a change of the system time neither stalls nor hurries the timers.
    static int64_t now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
};

// A message without attributes, as a careless host might send one.
class BareMessage : public HostObject<Vst::IMessage>
{
public:
    // Keeps the pointer and not a copy of the text, so the id has to outlive the message. The
    // callers pass string literals.
    explicit BareMessage (const char* idToUse) : id (idToUse) {}
    FIDString PLUGIN_API getMessageID() override { return id; }
    void PLUGIN_API setMessageID (FIDString) override {}
    // The point of this class: the receiver gets null where it would look for the message's
    // contents.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }

private:
    FIDString id;
};

// A state stream that answers every read with the bytes asked for but reports more.
class OverReportingStream : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto result = MemoryStream::read (buffer, numBytes, numBytesRead);
        // Asked for 1024 bytes, it reports 5120 although the buffer holds no more than 1024. A
        // read that delivered nothing keeps its count of 0, so the end of the stream still shows.
        if (numBytesRead != nullptr && *numBytesRead > 0)
            *numBytesRead = numBytes + 4096;
        return result;
    }
};

// The same, and it also answers the stream-size question (the module reads such a stream by its size).
class SizedOverReportingStream : public HostObject<IBStream, ISizeableStream>
{
public:
    // Wraps the other stream instead of deriving from it, so that this object can offer both
    // interfaces. Reads pass through and stay over-reported.
    explicit SizedOverReportingStream (std::string content) : stream (std::move (content)) {}
    tresult PLUGIN_API read (void* b, int32 n, int32* r) override { return stream.read (b, n, r); }
    tresult PLUGIN_API write (void* b, int32 n, int32* w) override { return stream.write (b, n, w); }
    tresult PLUGIN_API seek (int64 p, int32 m, int64* r) override { return stream.seek (p, m, r); }
    tresult PLUGIN_API tell (int64* p) override { return stream.tell (p); }
    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        // The true size of the content, so only the read counts are wrong.
        size = static_cast<int64> (stream.bytes.size());
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    OverReportingStream stream;
};

// A stream whose size reads 0 and whose reads never end. Past far more than any saved state the
// module could accept, the sequence has failed: it ends here rather than fill the memory.
class EndlessStream : public HostObject<IBStream, ISizeableStream>
{
public:
    // 256 MiB, well above the 16 MiB that endlessState allows, so a module that stops somewhere in
    // between still gets an ordinary failed check there.
    static constexpr int64 kGiveUp = 256 * 1024 * 1024;

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // A negative request counts as 0, since the cast below would turn it into an enormous size
        // for memset.
        const int32 n = std::max (numBytes, 0);
        std::memset (buffer, 'x', static_cast<size_t> (n));
        handed += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        if (handed > kGiveUp)
        {
            std::printf ("  failed: the module read more than %lld bytes from a stream without end\n", static_cast<long long> (kGiveUp));
            // _Exit does not flush stdio, and the output goes to a pipe when the driver runs this,
            // so without the flush the message would be lost.
            std::fflush (stdout);
            // Leaves from inside the module's call, without destructors or the report's summary.
            // Status 1 is what runCase returns for a failed sequence.
            std::_Exit (1);
        }
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }
    // Accepts each seek and reports position 0, so measuring the stream by seeking to its end
    // yields 0 as well.
    tresult PLUGIN_API seek (int64, int32, int64* result) override
    {
        if (result != nullptr)
            *result = 0;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = 0;
        return kResultOk;
    }
    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = 0;
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

    // Total of bytes given out so far; endlessState reads it once setState has returned.
    int64 handed = 0;
};

// An empty string stands for a refused getState, so callers that need a state check for empty
// first.
std::string savedState (Vst::IComponent& component)
{
    MemoryStream stream;
    return component.getState (&stream) == kResultOk ? stream.bytes : std::string();
}

// For messages only. kResultTrue has the same value as kResultOk and is printed under that name.
const char* resultName (tresult r)
{
    switch (r)
    {
        case kResultOk: return "kResultOk";
        case kResultFalse: return "kResultFalse";
        case kInvalidArgument: return "kInvalidArgument";
        case kNotImplemented: return "kNotImplemented";
        case kNoInterface: return "kNoInterface";
        default: return "another code";
    }
}

//==============================================================================
// The sequences.

// A host race: the host deactivates and reactivates the component from its own thread while
// its audio thread keeps processing.
void activationRace()
{
    Instance instance;
    if (! report.expect (instance.start(), "the instance starts"))
        return;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, failedBlocks { 0 }, nonFinite { 0 };
    // Everything is captured by reference, so the thread has to be joined before this function
    // returns. The block is local to the thread, which leaves the instance as the only thing both
    // threads work on.
    std::thread audio ([&]
    {
        Block block (256);
        while (! stop.load())
        {
            block.refill();
            if (instance.process (block) != kResultTrue)
                ++failedBlocks;
            if (! block.finite())
                ++nonFinite;
            ++blocks;
        }
    });
    constexpr int toggles = 3000;
    int refused = 0;
    for (int i = 0; i < toggles; ++i)
    {
        // Adds 1 for each answer other than kResultOk, so the count runs from 0 to 6000 over the
        // 3000 rounds.
        refused += instance.component->setActive (false) != kResultOk;
        refused += instance.component->setActive (true) != kResultOk;
    }
    stop = true;
    // The join comes before the counters are judged and before the last blocks, which then run
    // with no other thread in the instance.
    audio.join();
    std::printf ("  %ld blocks processed meanwhile\n", blocks.load());
    report.expect (refused == 0, format ("setActive answered kResultOk %d times (%d refused)", 2 * toggles, refused));
    // Asks for at least one block, since otherwise an audio thread that never got to process would
    // pass with no failures.
    report.expect (blocks > 0 && failedBlocks == 0, format ("every block processed (%ld blocks, %ld refused)", blocks.load(), failedBlocks.load()));
    report.expect (nonFinite == 0, format ("every output sample finite (%ld blocks were not)", nonFinite.load()));
    report.expect (instance.processBlocks (4, 512), "the instance processes afterwards");
}

// A host that closes the plug-in before its window: the editor's view stays attached while the
// component and the controller are terminated and released, and its run loop keeps running.
void editorOutlivesInstance()
{
    // Without a window manager the server refuses some of the editor's window properties; Xlib's
    // default handler would end the process on the first such error, where hosts ignore them.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay (nullptr);
    if (! report.expect (display != nullptr, "the X display opens"))
        return;
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 800, 0, 0, 0);
    XMapWindow (display, window);
    // The plug-in uses the window from a connection of its own, so the server has to know the
    // window before its id is handed over.
    XSync (display, False);

    auto instance = std::make_unique<Instance> (true);
    Frame frame;
    IPlugView* view = nullptr;
    // The view is asked for only when both checks hold, otherwise it stays null and the editor
    // part is left out.
    if (report.expect (instance->withController() && instance->start(), "the instance starts with its controller"))
        view = instance->controller->createView (Vst::ViewType::kEditor);
    if (report.expect (view != nullptr, "the controller creates an editor view"))
    {
        // The frame has to be set before the view is attached, because it is how the view reaches
        // the run loop for its timers and descriptors.
        view->setFrame (&frame);
        report.expect (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) == kResultOk, "the view attaches");
        instance->processBlocks (20, 512);
        // Counts the direct children of the host window as the server sees them. The server's list
        // is allocated by Xlib and has to be freed, even though only the count is used.
        auto childWindows = [display, window]
        {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            XQueryTree (display, window, &root, &parent, &children, &count);
            if (children != nullptr)
                XFree (children);
            return count;
        };
        // Long enough for the editor's timer to run a few times; the window shows up in between.
        frame.run (400);
        // Up to 100 further rounds of 50 ms, about five seconds, ending as soon as a child window
        // exists. A slow machine only takes longer.
        for (int i = 0; i < 100 && childWindows() == 0; ++i)
            frame.run (50);
        report.expect (childWindows() > 0, "the editor's window is inside the host window");

        instance.reset(); // terminate and release, the view still attached
        // Lets the editor's timers and events come in while component and controller are gone,
        // which is the situation under test.
        frame.run (600);
        view->removed();
        view->release();
        // Serves the loop once more after the view is released, so a handler that stayed
        // registered would be called here.
        frame.run (200);
    }
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

// The finite check alone would accept silence, so the peak is looked at too.
void nanSampleRate()
{
    Instance instance;
    report.expect (instance.start (std::numeric_limits<double>::quiet_NaN()), "the instance starts");
    float peak = 0.0f;
    report.expect (instance.processBlocks (40, 512, &peak), "every block processed with a finite output");
    report.expect (peak > 0.0f, format ("the output carries signal (peak %g)", static_cast<double> (peak)));
}

// A NaN from the controller (setParamNormalized) and from the host's automation (a point in a
// block), then the state is saved and read back into a new instance.
void nanParameterState()
{
    const auto ids = parameterIds();
    if (! report.expect (ids.size() >= 8, "the controller lists the parameters"))
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string state;
    {
        Instance instance (true);
        report.expect (instance.start(), "the instance starts");
        // The two ways in use different parameters, so a NaN arriving on one path cannot hide or
        // be overwritten by the other.
        instance.controller->setParamNormalized (ids[0], nan);
        ParameterChanges changes ({ { ids[4], nan }, { ids[7], nan } });
        Block block (512);
        report.expect (instance.process (block, &changes) == kResultTrue && block.finite(), "a block with NaN points processes finitely");
        state = savedState (*instance.component);
    }
    if (! report.expect (! state.empty(), "the state is saved"))
        return;
    std::string lower (state);
    // Lower case lets one spelling find them all: a value saved as x="NaN" becomes x="nan" and
    // matches. The cast to unsigned char is needed because tolower is undefined for negative
    // values.
    std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    bool notANumber = false;
    for (const char* text : { "=\"nan", "=\"-nan", "=\"inf", "=\"-inf" })
        notANumber = notANumber || lower.find (text) != std::string::npos;
    report.expect (! notANumber, "the saved state holds no value that is not a number");

    Instance restored (true);
    MemoryStream stream (state);
    report.expect (restored.component->setState (&stream) == kResultOk, "a new instance takes the state");
    // setState has read the stream to some later position; the controller has to read the same
    // bytes from the start.
    stream.position = 0;
    restored.controller->setComponentState (&stream);
    for (size_t i = 0; i < 8; ++i)
    {
        // A NaN fails both range comparisons as well, but the separate finite check states the
        // intent.
        const double value = restored.controller->getParamNormalized (ids[i]);
        report.expect (std::isfinite (value) && value >= 0.0 && value <= 1.0, format ("parameter %zu reads back as %g", i, value));
    }
    report.expect (restored.start() && restored.processBlocks (4, 512), "the restored instance processes finitely");
}

// The buffers really hold 512 samples and only the announced count is negative. INT32_MIN is among
// the values because it has no positive counterpart in 32 bits, so negating it cannot repair it.
void negativeSampleCount()
{
    Instance instance;
    report.expect (instance.start(), "the instance starts");
    for (int32 n : { -1, -512, INT32_MIN })
    {
        Block block (512);
        block.data.numSamples = n;
        instance.process (block);
        report.expect (block.untouched(), format ("a block of %d samples writes no output", n));
    }
    report.expect (instance.processBlocks (4, 512), "the instance processes afterwards");
}

// Without a valid count the output buffers must stay as they were, while a bad input count only
// has to leave finite output. The last check shows that the next well-formed blocks still work.
void negativeChannelCount (bool output)
{
    Instance instance;
    report.expect (instance.start(), "the instance starts");
    Block block (512);
    (output ? block.outBus : block.inBus).numChannels = -1;
    instance.process (block);
    if (output)
        report.expect (block.untouched(), "no output is written into an output bus of -1 channels");
    else
        report.expect (block.finite(), "the output is finite");
    report.expect (instance.processBlocks (4, 512), "the instance processes afterwards");
}

// Makes the start-up calls itself instead of using Instance::start, so that the answer to
// setupProcessing can be checked and named on its own.
void oddBlockSize (int32 maxBlock)
{
    Instance instance;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, kSampleRate };
    report.expect (instance.ok() && instance.processor->setBusArrangements (&stereo, 1, &stereo, 1) == kResultTrue, "the layout is taken");
    // The module takes the set-up with the size clamped to one it can prepare.
    const auto answer = instance.processor->setupProcessing (setup);
    report.expect (answer == kResultOk, format ("setupProcessing (%d samples) is taken (got %s)", maxBlock, resultName (answer)));
    report.expect (instance.component->setActive (true) == kResultOk && instance.processor->setProcessing (true) == kResultOk,
                   "the instance activates");
    // With a maximum of 0 or -512 even the block of one sample is larger than what the host
    // announced, so these calls rely on the size the module settled on.
    for (int32 n : { 1, 512, 4096 })
        report.expect (instance.processBlocks (2, n), format ("blocks of %d samples process finitely", n));
}

void parameterInfoOutOfRange (bool negative)
{
    Instance instance (true);
    if (! report.expect (instance.controller != nullptr, "the controller is created"))
        return;
    const int32 count = instance.controller->getParameterCount();
    // The count is the first index past the end: with nine parameters the valid ones are 0 to 8,
    // and 9 has to be refused.
    const int32 index = negative ? -1 : count;
    Vst::ParameterInfo info {};
    const auto answer = instance.controller->getParameterInfo (index, info);
    report.expect (answer != kResultOk, format ("getParameterInfo (%d) of %d parameters is refused (got %s)", index, count, resultName (answer)));
    // Shows that the refusal above concerns the index and that the controller still answers valid
    // questions.
    report.expect (instance.controller->getParameterInfo (0, info) == kResultOk, "getParameterInfo (0) still answers");
}

void messageWithoutAttributes()
{
    Instance instance (true);
    if (! report.expect (instance.withController(), "component and controller connect"))
        return;
    // A component learns of its controller from the first message it is sent, so the message
    // goes to one that has none yet too.
    Instance alone;
    // This query takes a reference that alone does not know about, hence the release further down.
    auto* alonePoint = queryFrom<Vst::IConnectionPoint> (alone.component);
    for (const char* id : { "JuceVST3EditController", "Parameters", "" })
    {
        BareMessage message (id);
        // The message lives on the stack for one round, so the receivers may use it only during
        // the call.
        instance.componentPoint->notify (&message);
        instance.controllerPoint->notify (&message);
        if (alonePoint != nullptr)
            alonePoint->notify (&message);
    }
    if (alonePoint != nullptr)
        alonePoint->release();
    report.expect (instance.start() && instance.processBlocks (4, 512), "the instance processes afterwards");
    report.expect (alone.start() && alone.processBlocks (4, 512), "the instance without controller processes afterwards");
}

// Works with both over-reporting streams, as it needs no more than a constructor from the saved
// bytes. The state comes from an instance that is already gone when the second one is created.
template <typename Stream>
void overReportingState()
{
    std::string state;
    {
        Instance source;
        state = savedState (*source.component);
    }
    Instance instance;
    Stream stream (state);
    const auto answer = instance.component->setState (&stream);
    report.expect (answer == kResultOk, format ("setState takes the state (got %s)", resultName (answer)));
    // Compares byte for byte, so extra bytes taken over because of the inflated count would show
    // as a difference.
    report.expect (savedState (*instance.component) == state, "the instance then saves the same state");
    report.expect (instance.start() && instance.processBlocks (4, 512), "the instance processes afterwards");
}

void endlessState()
{
    Instance instance;
    EndlessStream stream;
    const auto answer = instance.component->setState (&stream);
    std::printf ("  setState answers %s after %lld bytes\n", resultName (answer), static_cast<long long> (stream.handed));
    constexpr int64 mostAStateCouldHold = 16 * 1024 * 1024;
    // Judges how much was read and not the answer, so both taking and refusing such a stream are
    // accepted.
    report.expect (stream.handed <= mostAStateCouldHold, format ("the module stops reading within %lld bytes", static_cast<long long> (mostAStateCouldHold)));
    report.expect (instance.start() && instance.processBlocks (4, 512), "the instance processes afterwards");
}

// Checks the refusal and then that it left nothing behind: the same instance has to accept stereo
// both ways and process.
void arrangementRefused (const std::vector<Vst::SpeakerArrangement>& ins, const std::vector<Vst::SpeakerArrangement>& outs, const char* what)
{
    Instance instance;
    if (! report.expect (instance.ok(), "the instance is created"))
        return;
    // Copies, because setBusArrangements takes pointers to non-const arrangements.
    auto in = ins, out = outs;
    const auto answer = instance.processor->setBusArrangements (in.data(), static_cast<int32> (in.size()), out.data(), static_cast<int32> (out.size()));
    report.expect (answer == kResultFalse, std::string (what) + " is refused with kResultFalse (got " + resultName (answer) + ")");
    report.expect (instance.start(), "stereo to stereo is still taken, and the instance starts");
    report.expect (instance.processBlocks (4, 512), "the instance processes");
}

void unterminatedValueString()
{
    const auto ids = parameterIds();
    Instance instance (true);
    if (! report.expect (ids.size() >= 8 && instance.controller != nullptr, "the controller lists the parameters"))
        return;
    // Exactly 128 units on the heap, none of them zero.
    std::unique_ptr<Vst::TChar[]> text (new Vst::TChar[128]);
    // The block ends right after the last unit, so under AddressSanitizer a read of unit 129 is
    // reported instead of going unnoticed.
    std::fill (text.get(), text.get() + 128, static_cast<Vst::TChar> ('5'));
    for (size_t i = 0; i < 8; ++i)
    {
        // Starts outside the valid range, so an answer of kResultOk without a written value fails
        // the check. Refusing the text is fine and checks nothing further.
        Vst::ParamValue value = -1.0;
        if (instance.controller->getParamValueByString (ids[i], text.get(), value) == kResultOk)
            report.expect (std::isfinite (value) && value >= 0.0 && value <= 1.0, format ("parameter %zu reads the text as %g", i, value));
    }
}

// Sequences a careless host makes that the module already survives.
void processBeforeSetup()
{
    Instance instance;
    Block block (512);
    // Process is called with no set-up, layout or activation before it. Its return code is only
    // printed; what counts is the output.
    const auto answer = instance.ok() ? instance.process (block) : kResultFalse;
    report.expect (block.finite(), format ("a block before set-up and activation leaves a finite output (%s)", resultName (answer)));
    report.expect (instance.start() && instance.processBlocks (4, 512), "the instance processes once started");
}

void processAfterTerminate()
{
    Instance instance;
    report.expect (instance.start() && instance.processBlocks (2, 512), "the instance processes");
    instance.processor->setProcessing (false);
    instance.component->setActive (false);
    // Only terminates: the references are still held, so the call into the processor below reaches
    // a live object.
    instance.terminate();
    Block block (512);
    const auto answer = instance.process (block);
    report.expect (block.finite(), format ("a block after terminate leaves a finite output (%s)", resultName (answer)));
}

// Zero, infinite and huge rates all come through here. The second start() stops the instance first
// and sets it up at the default rate, so nothing of the odd rate may linger.
void oddRate (double rate)
{
    Instance instance;
    report.expect (instance.start (rate), "the instance starts");
    report.expect (instance.processBlocks (20, 512), "every block processed with a finite output");
    report.expect (instance.start() && instance.processBlocks (4, 512), "at 48 kHz again it processes");
}

// What is missing: the channel pointers inside a bus, or the whole array of buses. The announced
// counts are left as they were.
enum class NullBuffers { outputChannels, inputChannels, outputBuses, inputBuses, bothBuses };

void nullBuffers (NullBuffers which)
{
    Instance instance;
    report.expect (instance.start(), "the instance starts");
    Block block (512);
    // Only pointers are cleared, so the module is still told of a bus or channel that it cannot
    // reach.
    switch (which)
    {
        case NullBuffers::outputChannels: block.outBus.channelBuffers32 = nullptr; break;
        case NullBuffers::inputChannels:  block.inBus.channelBuffers32 = nullptr; break;
        case NullBuffers::outputBuses:    block.data.outputs = nullptr; break;
        case NullBuffers::inputBuses:     block.data.inputs = nullptr; break;
        case NullBuffers::bothBuses:      block.data.inputs = nullptr; block.data.outputs = nullptr; break;
    }
    instance.process (block);
    // With an input missing the output buffers are still reachable and get checked. In the other
    // cases the module has no way to them, and surviving the call is the test.
    if (which == NullBuffers::inputChannels || which == NullBuffers::inputBuses)
        report.expect (block.finite(), "the output is finite");
    report.expect (instance.processBlocks (4, 512), "the instance processes afterwards");
}

void badBusIndices()
{
    Instance instance;
    if (! report.expect (instance.ok(), "the instance is created"))
        return;
    // Scratch targets shared by the calls below; what is written into them is not looked at.
    Vst::BusInfo info {};
    Vst::SpeakerArrangement arrangement = 0;
    // All seven calls are made, in this order, while the array is being filled; the checks follow
    // afterwards.
    const struct { tresult answer; const char* what; } answers[] = {
        { instance.component->getBusInfo (Vst::kAudio, Vst::kInput, 1, info), "getBusInfo of input bus 1" },
        { instance.component->getBusInfo (Vst::kAudio, Vst::kOutput, -1, info), "getBusInfo of output bus -1" },
        { instance.component->getBusInfo (Vst::kEvent, Vst::kInput, 0, info), "getBusInfo of event bus 0" },
        { instance.component->activateBus (Vst::kAudio, Vst::kOutput, 5, true), "activateBus of output bus 5" },
        { instance.component->activateBus (Vst::kAudio, Vst::kInput, -3, true), "activateBus of input bus -3" },
        { instance.processor->getBusArrangement (Vst::kInput, 3, arrangement), "getBusArrangement of input bus 3" },
        { instance.processor->getBusArrangement (Vst::kOutput, -1, arrangement), "getBusArrangement of output bus -1" },
    };
    for (const auto& a : answers)
        report.expect (a.answer != kResultOk, std::string (a.what) + " is refused (got " + resultName (a.answer) + ")");
    report.expect (instance.start() && instance.processBlocks (4, 512), "the instance processes afterwards");
}

// Channels a host hands against the layout it negotiated. Gate at Mix 100 (the defaults) after a
// restart is the engine's wet signal alone, which the engine's own code reproduces from the same
// draws.
void exactChannels (int32 channels)
{
    const size_t length = static_cast<size_t> (2.0 * kSampleRate);
    std::vector<Signal> in { noise (length, 31, 0.5f) };
    if (channels == 2)
        in.push_back (noise (length, 32, 0.5f));
    // Mono uses seed 41 and stereo 42. The same seed goes to the render and to the reference,
    // because both have to make the same draws.
    const unsigned seed = 40u + static_cast<unsigned> (channels);
    const auto r = render (*module.factory, in, channels, {}, seed);
    if (! report.expect (r.ok, "processing ran"))
        return;
    // The reference is computed over the blocks the render used, so both sides cut the signal in
    // the same places.
    const auto wet = referenceWet (in, r.blocks, 0, false, seed);
    for (size_t c = 0; c < in.size(); ++c)
    {
        // The full length as an answer means no sample differed; anything less is the index of the
        // first one that did.
        const auto at = firstDifference (r.out[c], wet[c]);
        report.expect (at == length, format ("channel %zu equals the engine fed the same draws (first difference at sample %zu of %zu)", c + 1, at, length));
    }
}

void moreChannelsThanNegotiated()
{
    const size_t length = static_cast<size_t> (2.0 * kSampleRate);
    const std::vector<Signal> in { noise (length, 33, 0.5f) };
    const auto exact = render (*module.factory, in, 1, {}, 50);
    // Same input and seed as the line above, so the extra channel in each bus is the only
    // difference between the two renders.
    const auto wide = render (*module.factory, in, 1, {}, 50, 1);
    if (! report.expect (exact.ok && wide.ok && wide.out.size() == 2, "processing ran"))
        return;
    const auto at = firstDifference (wide.out[0], exact.out[0]);
    report.expect (at == length, format ("channel 1 equals the output for a host that hands one channel (first difference at sample %zu of %zu)", at, length));
    float peak = 0.0f;
    for (float v : exact.out[0])
        peak = std::max (peak, std::fabs (v));
    // Two silent outputs would also be equal, so the comparison above counts only when there is
    // signal.
    report.expect (peak > 0.0f, "and carries signal");
    const auto cleared = firstDifference (wide.out[1], Signal (length, 0.0f));
    report.expect (cleared == length, format ("channel 2 is cleared (first sample that is not 0: %zu of %zu)", cleared, length));
}

// Fewer channels than negotiated: nothing the module could process as the layout says, so silence.
void fewerChannelsThanNegotiated()
{
    const size_t length = static_cast<size_t> (0.5 * kSampleRate);
    const std::vector<Signal> in { noise (length, 34, 0.5f), noise (length, 35, 0.5f) };
    // The layout is negotiated for two channels and the last argument takes one away from what is
    // handed over, so a single output comes back.
    const auto handed = render (*module.factory, in, 2, {}, 51, -1);
    if (! report.expect (handed.ok && handed.out.size() == 1, "processing ran"))
        return;
    const auto at = firstDifference (handed.out[0], Signal (length, 0.0f));
    report.expect (at == length, format ("the one channel is silent (first sample that is not 0: %zu of %zu)", at, length));
}

//==============================================================================
struct Case
{
    // Names the sequence on the command line, in --list and in the report. The driver passes it to
    // the child, which runs the first entry that matches, so it has to be unique.
    const char* key;
    const char* what;
    // Runs with the module loaded and reports through the global report. Its instances have to be
    // gone when it returns, as the module is unloaded next.
    std::function<void()> run;
    // Entries that leave this out run everywhere; with true, the sequence is skipped when DISPLAY
    // is unset or empty.
    bool needsDisplay = false;
};

const std::vector<Case>& cases()
{
    using Arr = std::vector<Vst::SpeakerArrangement>;
    // Built on first use and shared by the listing, the driver and the child. The driver runs the
    // entries in the order they stand here.
    static const std::vector<Case> table {
        // Sequences that broke the module.
        { "activation-race", "setActive (false) and (true), 3000 times, from another thread while process runs", activationRace },
        { "editor-outlives-instance", "component and controller terminated and released while the editor view is attached", editorOutlivesInstance, true },
        { "rate-nan", "setupProcessing with a NaN sample rate: finite output", nanSampleRate },
        { "parameter-nan-state", "a NaN parameter value, then getState: the saved state reads back finite", nanParameterState },
        { "samples-negative", "process with a negative numSamples", negativeSampleCount },
        { "output-channels-negative", "an output bus with numChannels -1", [] { negativeChannelCount (true); } },
        { "max-block-0", "setupProcessing with maxSamplesPerBlock 0", [] { oddBlockSize (0); } },
        { "max-block-negative", "setupProcessing with maxSamplesPerBlock -512", [] { oddBlockSize (-512); } },
        { "max-block-huge", "setupProcessing with maxSamplesPerBlock 2^31-1", [] { oddBlockSize (INT32_MAX); } },
        { "parameter-info-minus-1", "getParameterInfo (-1)", [] { parameterInfoOutOfRange (true); } },
        { "parameter-info-count", "getParameterInfo (parameter count)", [] { parameterInfoOutOfRange (false); } },
        { "notify-without-attributes", "IConnectionPoint::notify with a message without attributes", messageWithoutAttributes },
        { "state-read-overreports", "setState from a stream whose read reports more bytes than asked", overReportingState<OverReportingStream> },
        { "state-endless", "setState from a stream of size 0 that never ends", endlessState },
        { "arrangement-three-buses", "setBusArrangements with three buses each way", [] { arrangementRefused (Arr (3, Vst::SpeakerArr::kStereo), Arr (3, Vst::SpeakerArr::kStereo), "three buses each way"); } },
        { "arrangement-all-bits", "setBusArrangements with the arrangement ~0", [] { arrangementRefused ({ ~Vst::SpeakerArrangement {} }, { ~Vst::SpeakerArrangement {} }, "the arrangement ~0"); } },
        { "value-string-unterminated", "getParamValueByString with 128 units and no terminating zero", unterminatedValueString },
        // Sequences it already survives.
        { "state-read-overreports-sized", "setState from a stream that tells its size and whose read reports more bytes than asked", overReportingState<SizedOverReportingStream> },
        { "input-channels-negative", "an input bus with numChannels -1", [] { negativeChannelCount (false); } },
        { "process-before-setup", "process before setupProcessing and activation", processBeforeSetup },
        { "process-after-terminate", "process after terminate", processAfterTerminate },
        { "rate-0", "sample rate 0", [] { oddRate (0.0); } },
        { "rate-inf", "sample rate +inf", [] { oddRate (std::numeric_limits<double>::infinity()); } },
        { "rate-minus-inf", "sample rate -inf", [] { oddRate (-std::numeric_limits<double>::infinity()); } },
        { "rate-1e9", "sample rate 1e9", [] { oddRate (1.0e9); } },
        { "null-output-channels", "an output bus without channel pointers", [] { nullBuffers (NullBuffers::outputChannels); } },
        { "null-input-channels", "an input bus without channel pointers", [] { nullBuffers (NullBuffers::inputChannels); } },
        { "null-output-buses", "one output bus announced and no bus array", [] { nullBuffers (NullBuffers::outputBuses); } },
        { "null-input-buses", "one input bus announced and no bus array", [] { nullBuffers (NullBuffers::inputBuses); } },
        { "null-buses", "one bus each way announced and no bus arrays", [] { nullBuffers (NullBuffers::bothBuses); } },
        { "bad-bus-indices", "bus indices outside the buses", badBusIndices },
        // Channels handed against the negotiated layout.
        { "channels-mono-exact", "mono/mono, one channel per bus: the engine's output to the bit", [] { exactChannels (1); } },
        { "channels-stereo-exact", "stereo/stereo, two channels per bus: the engine's output to the bit", [] { exactChannels (2); } },
        { "channels-stereo-handed-one", "stereo/stereo, one channel per bus: silence", fewerChannelsThanNegotiated },
        { "channels-mono-handed-two", "mono/mono, two channels per bus: channel 1 as for one, channel 2 cleared", moreChannelsThanNegotiated },
    };
    return table;
}

// Runs one sequence in this process; the exit status tells the driver how it went.
int runCase (const char* modulePath, const Case& c)
{
    if (c.needsDisplay)
    {
        const char* display = std::getenv ("DISPLAY");
        // Decided before the module is loaded, so a skipped sequence prints and checks nothing.
        if (display == nullptr || *display == 0)
            return kSkipStatus;
    }
    report.begin (c.key);
    if (report.expect (module.load (modulePath), std::string ("the module loads from ") + modulePath))
        c.run();
    // Also runs after a failed load, to give back whatever part of it succeeded. It comes before
    // the verdict, so a crash while unloading still counts against the sequence.
    module.unload();
    return report.end() ? 0 : 1;
}

//==============================================================================
// The driver: each sequence in a child process of its own, under a deadline.
struct Outcome
{
    // A sequence passes only with status 0 and an empty reason; either one alone is not enough.
    int status = -1; // exit status, or -1 for a signal or the deadline
    std::string why;
    std::string output;
};

// Needed beside the exit status: the undefined-behaviour sanitizer can print its report and let
// the process go on to exit with 0.
bool sanitizerReport (const std::string& output)
{
    for (const char* mark : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer" })
        if (output.find (mark) != std::string::npos)
            return true;
    return false;
}

// Starts this same program again with --case and gathers its output until the pipe closes or the
// deadline passes. The child starts from a fresh program image, so no module or thread of another
// sequence is in it.
Outcome runChild (const char* self, const char* modulePath, const char* key)
{
    Outcome outcome;
    int pipeFds[2];
    if (pipe (pipeFds) != 0)
    {
        outcome.why = "no pipe";
        return outcome;
    }
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Standard output and error share the pipe, so the sequence's own lines and a sanitizer's
        // report arrive in one text.
        dup2 (pipeFds[1], 1);
        dup2 (pipeFds[1], 2);
        close (pipeFds[0]);
        close (pipeFds[1]);
        execl (self, self, modulePath, "--case", key, static_cast<char*> (nullptr));
        // Reached only when execl failed. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would otherwise be printed twice.
        _exit (127);
    }
    // The parent has to give up its writing end, or the read below would never see the end of the
    // output.
    close (pipeFds[1]);
    // A poll that merely timed out is followed by a read too; it has to return at once so that the
    // deadline is checked again.
    fcntl (pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (kDeadlineSeconds);
    bool timedOut = false;
    for (;;)
    {
        pollfd fd { pipeFds[0], POLLIN, 0 };
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            timedOut = true;
            break;
        }
        // The wait is the time left but at most one second: with 400 ms left it waits no more than
        // 400.
        poll (&fd, 1, static_cast<int> (std::min<long long> (left, 1000)));
        char chunk[4096];
        const auto n = read (pipeFds[0], chunk, sizeof (chunk));
        // Reading all along also keeps the child from blocking on a full pipe. A result of 0 means
        // that each writing end is closed; a negative one, such as nothing to read yet, goes round
        // again.
        if (n > 0)
            outcome.output.append (chunk, static_cast<size_t> (n));
        else if (n == 0)
            break;
    }
    close (pipeFds[0]);
    int status = 0;
    // Killed before the wait below, which would otherwise last as long as the child hangs.
    if (timedOut)
        kill (pid, SIGKILL);
    // Collects the child in each case, so no zombie stays behind, and supplies the status examined
    // next.
    waitpid (pid, &status, 0);
    if (timedOut)
        outcome.why = format ("no end within %d s (killed)", kDeadlineSeconds);
    else if (WIFSIGNALED (status))
        outcome.why = format ("ended by signal %d (%s)", WTERMSIG (status), strsignal (WTERMSIG (status)));
    else
        outcome.status = WEXITSTATUS (status);
    // Added to an existing reason or standing alone, so a child that exits with 0 but printed a
    // report still fails.
    if (sanitizerReport (outcome.output))
        outcome.why += outcome.why.empty() ? "sanitizer report" : ", sanitizer report";
    return outcome;
}

int runTable (const char* self, const char* modulePath, const char* label)
{
    const auto start = std::chrono::steady_clock::now();
    // The sequences run in a home of their own: what the plug-in reads or writes there (its
    // preferences) is theirs alone and goes with the table.
    char home[] = "/tmp/tovel-rawhost-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the path is a writable array and
    // not a literal.
    if (mkdtemp (home) == nullptr)
        return 2;
    // Set in the driver, so all children inherit it and share this one folder for the length of
    // the table.
    setenv ("HOME", home, 1);
    // These would take precedence over HOME for programs that follow the XDG rules, and lead back
    // to the user's own folders.
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        unsetenv (variable);
    for (const auto& c : cases())
    {
        const auto outcome = runChild (self, modulePath, c.key);
        // A skip that came with a sanitizer report has a reason set and is treated as a failure
        // below.
        if (outcome.status == kSkipStatus && outcome.why.empty())
        {
            report.skip (c.key, "needs an X display");
            continue;
        }
        report.begin (std::string (c.key) + ": " + c.what);
        if (! report.expect (outcome.status == 0 && outcome.why.empty(),
                             outcome.why.empty() ? format ("exit status %d", outcome.status) : outcome.why))
        {
            // The child's own lines say what it saw, the sanitizer's where.
            std::string shown;
            for (size_t at = 0; at < outcome.output.size();)
            {
                // Without a further newline, find gives npos and the minimum turns that into the
                // end of the text. For "a\nb" the lines are 0 to 1 and 2 to 3, and the loop then
                // ends at 4.
                const auto end = std::min (outcome.output.find ('\n', at), outcome.output.size());
                const auto line = outcome.output.substr (at, end - at);
                // Lines that begin with "[ " are left out of what is repeated; the others are
                // indented under the failed sequence.
                if (line.rfind ("[ ", 0) != 0)
                    shown += "    " + line + "\n";
                at = end + 1;
            }
            // Keeps the last 6000 characters, so a long output loses its beginning and not its
            // end. The cut may fall inside a line.
            if (shown.size() > 6000)
                shown = "...\n" + shown.substr (shown.size() - 6000);
            std::printf ("%s", shown.c_str());
        }
        report.end();
    }
    std::error_code ignored;
    // The variant with an error code does not throw, so a folder that cannot be removed does not
    // spoil the result of the table.
    std::filesystem::remove_all (home, ignored);
    // The number is the size of the table and so includes skipped sequences.
    std::printf ("raw-host table: %d sequences in %lld s\n", static_cast<int> (cases().size()),
                 static_cast<long long> (std::chrono::duration_cast<std::chrono::seconds> (std::chrono::steady_clock::now() - start).count()));
    return report.finish (label);
}
} // namespace

// Tells the modes apart by argument count and flag. --list has to be tested first, because any
// other single argument is taken as the module's path. The exit status is 2 for a command line it
// cannot use.
int main (int argc, char** argv)
{
    if (argc == 2 && std::string (argv[1]) == "--list")
    {
        for (const auto& c : cases())
            std::printf ("%-28s %s\n", c.key, c.what);
        return 0;
    }
    // The mode the driver uses for its children; by hand it runs one sequence in this process,
    // without a deadline or a home of its own.
    if (argc == 4 && std::string (argv[2]) == "--case")
    {
        for (const auto& c : cases())
            if (c.key == std::string (argv[3]))
                return runCase (argv[1], c);
        std::fprintf (stderr, "no sequence %s\n", argv[3]);
        return 2;
    }
    if (argc == 2 || (argc == 4 && std::string (argv[2]) == "--label"))
    {
        char self[4096];
        // The link gives the program's absolute path, which execl needs as it does not search
        // PATH.
        const auto n = readlink ("/proc/self/exe", self, sizeof (self) - 1);
        if (n <= 0)
            return 2;
        // readlink writes no terminating zero; one byte of the buffer was held back for it above.
        self[n] = 0;
        return runTable (self, argv[1], argc == 4 ? argv[3] : "raw-host call sequences");
    }
    std::fprintf (stderr, "usage: tovel_rawhost MODULE [--label TEXT | --case KEY] | --list\n");
    return 2;
}
