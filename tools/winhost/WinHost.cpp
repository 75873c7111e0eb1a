// tovel_winhost: a small Windows VST3 host, run under Wine against the Windows module.
//
// It loads the module the way a Windows host does (LoadLibrary, InitDll, GetPluginFactory, ...,
// ExitDll), reads the module's exports, imports and version resource, asks the factory and its
// classes who they are, and then runs audio through the component and checks what only a
// working repeat engine produces. Windows' rand (RAND_MAX 32767) draws other events than Linux's,
// so the audio checks rest on properties that hold for any draws, plus one comparison with the
// engine's own code fed the same draws.
//
// Usage: tovel_winhost.exe <path of the module file inside the bundle>
// The module's name and version are the build's own (TOVEL_MODULE_NAME, TOVEL_VERSION).
// Prints one line per check group and "N passed, N failed"; exits non-zero on any failure.

#define INIT_CLASS_IID // this unit defines the interface ids of the SDK headers below
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include "HostSupport.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace tovel::host;

namespace
{
// Collects the results of all checks in this program. A group opens with begin and closes with
// end; expect records one result and hands the condition back, so a caller can skip steps that
// need it. wmain drives the order: load the module, check its factory and classes, then the
// component and its controller, then audio, which needs the parameter ids the controller checks
// gathered, and last the version resource and unloading.
Report report;

//==============================================================================
// The module's PE tables, read from its image in memory.
struct ModuleTables
{
    // Names from the export name table only; a function exported by ordinal alone would not appear
    // here.
    std::vector<std::string> exports;
    // One entry per import descriptor, spelt as the linker wrote it, so letter case varies.
    std::vector<std::string> imports;
};

// Works because an HMODULE is the address at which the image is mapped. The tables hold offsets
// relative to that address, so adding one to base gives a usable pointer, with no translation
// through the section table as the file on disk would need. The 64-bit headers are assumed, so the
// module has to be an x86_64 one. The names are copied, so the result stays valid after the module
// is unloaded.
ModuleTables readModuleTables (HMODULE module)
{
    ModuleTables tables;
    const auto* base = reinterpret_cast<const unsigned char*> (module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*> (base + dos->e_lfanew);
    const auto& exportEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero size means the module has no export directory, and its address must then not be
    // followed.
    if (exportEntry.Size != 0)
    {
        const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base + exportEntry.VirtualAddress);
        const auto* names = reinterpret_cast<const DWORD*> (base + dir->AddressOfNames);
        for (DWORD i = 0; i < dir->NumberOfNames; ++i)
            tables.exports.emplace_back (reinterpret_cast<const char*> (base + names[i]));
    }
    const auto& importEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The import descriptors carry no count: the list ends at an entry whose Name is 0.
    if (importEntry.Size != 0)
        for (const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + importEntry.VirtualAddress);
             desc->Name != 0; ++desc)
            tables.imports.emplace_back (reinterpret_cast<const char*> (base + desc->Name));
    return tables;
}

std::string joined (const std::vector<std::string>& items)
{
    // The separator depends on the result so far being empty, so one item gives "a", two give "a,
    // b" and an empty list gives "".
    std::string result;
    for (const auto& item : items)
        result += (result.empty() ? "" : ", ") + item;
    return result;
}

//==============================================================================
void checkVersionResource (const std::wstring& path)
{
    // Reads the resource from the file at path rather than from the loaded image, so it does not
    // depend on the module being loaded. The pointers VerQueryValueW hands out point into data, so
    // they are valid only while that buffer lives and are not freed.
    report.begin ("Version resource");
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW (path.c_str(), &handle);
    std::vector<unsigned char> data (size);
    if (! report.expect (size > 0 && GetFileVersionInfoW (path.c_str(), 0, size, data.data()) != 0,
                         "GetFileVersionInfo finds a version resource"))
    {
        report.end();
        return;
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query for a single backslash asks for the root block, which is the fixed binary part of
    // the resource. The length is checked before any field is read.
    if (report.expect (VerQueryValueW (data.data(), L"\\", reinterpret_cast<void**> (&fixed), &length) != 0
                           && length >= sizeof (VS_FIXEDFILEINFO),
                       "fixed file information present"))
    {
        report.expect (fixed->dwSignature == 0xFEEF04BD, "fixed information signature");
        // A fixed version packs four 16-bit numbers into two DWORDs. Version 2.1.3 would give high
        // = 0x00020001 (major, minor) and low = 0x00030000 (patch, then a fourth number of 0).
        const auto high = static_cast<DWORD> ((TOVEL_VERSION_MAJOR << 16) | TOVEL_VERSION_MINOR);
        const auto low = static_cast<DWORD> (TOVEL_VERSION_PATCH << 16);
        report.expect (fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low,
                       format ("fixed file version %s.0 (got %08lX %08lX)", TOVEL_VERSION, fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        report.expect (fixed->dwProductVersionMS == 0 && fixed->dwProductVersionLS == 0, "fixed product version 0");
        report.expect (fixed->dwFileFlagsMask == 0 && fixed->dwFileFlags == 0, "flags mask and flags 0");
        report.expect (fixed->dwFileOS == 0 && fixed->dwFileType == 0 && fixed->dwFileSubtype == 0,
                       "operating system, file type and subtype 0");
        report.expect (fixed->dwFileDateMS == 0 && fixed->dwFileDateLS == 0, "file date 0");
    }

    // Mirrors one entry of the translation table: two 16-bit words, so a table with a single
    // translation is exactly 4 bytes long. The length test below uses this to rule out further
    // languages.
    struct Translation { WORD language; WORD codePage; };
    Translation* translations = nullptr;
    if (report.expect (VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation",
                                       reinterpret_cast<void**> (&translations), &length) != 0,
                       "translation table present"))
        report.expect (length == sizeof (Translation) && translations[0].language == 0x0409 && translations[0].codePage == 1252,
                       format ("one translation 0x0409/1252 (got %u bytes, 0x%04X/%u)", length,
                               translations[0].language, translations[0].codePage));

    const std::pair<const wchar_t*, const char*> items[] = {
        { L"CompanyName", "Marrowfen" },
        { L"FileDescription", TOVEL_MODULE_NAME },
        { L"FileVersion", TOVEL_VERSION },
        { L"ProductName", TOVEL_MODULE_NAME },
        { L"ProductVersion", TOVEL_VERSION },
    };
    // Walks the strings of the one language block and compares them as narrow text. A string that
    // is not found is reported as "(missing)" instead of being read through a null pointer.
    for (const auto& [key, expected] : items)
    {
        // The block name is the translation checked above written in hex: language 0409, then code
        // page 04E4, which is 1252. If the module were built with another translation, all five
        // queries would fail together.
        const std::wstring query = std::wstring (L"\\StringFileInfo\\040904E4\\") + key;
        wchar_t* value = nullptr;
        const bool found = VerQueryValueW (data.data(), query.c_str(), reinterpret_cast<void**> (&value), &length) != 0;
        const std::string got = found && value != nullptr ? narrow (value) : "(missing)";
        report.expect (got == expected, narrow (key) + " is " + quoted (expected) + " (got " + quoted (got) + ")");
    }
    report.end();
}

//==============================================================================
struct Host
{
    std::wstring modulePath;
    // Borrowed: wmain owns this reference and releases it after the last check that uses the
    // factory.
    IPluginFactory* factory = nullptr;
    // Maps a parameter's title to its id. Titles that occur twice share one entry, so the size
    // counts distinct titles.
    std::map<std::string, Vst::ParamID> parameterIds;

    // Takes the parameters in index order, since a host shows them that way, and records title and
    // id for the later renders. The default is tested as text: the default normalised value goes
    // back through the controller's own formatting, which covers both the value and its display.
    void checkParameters (Vst::IEditController& controller)
    {
        report.begin ("Parameters through the edit controller");
        const char* names[] = { "Size", "Repeats", "Probability", "Direction", "Envelope", "Stereo", "Mode", "Mix" };
        const char* defaults[] = { "150 ms", "15", "100.0 %", "Forward", "5.0 ms", "Separate", "Gate", "100.0 %" };
        const int32 count = controller.getParameterCount();
        // The eight parameters, then the bypass the framework adds.
        report.expect (count == 9, format ("9 parameters (got %d)", count));
        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info {};
            if (! report.expect (controller.getParameterInfo (i, info) == kResultOk, format ("parameter %d has information", i)))
                continue;
            const auto title = narrow (info.title);
            // Stored before the title is compared, so a parameter with an unexpected name is still
            // recorded under the name it has.
            parameterIds[title] = info.id;
            // The two tables above have eight entries, so this test also keeps the index inside
            // them when the controller reports more parameters than expected.
            if (i < 8)
            {
                report.expect (title == names[i], format ("parameter %d is ", i) + quoted (names[i]) + " (got " + quoted (title) + ")");
                Vst::String128 text {};
                controller.getParamStringByValue (info.id, info.defaultNormalizedValue, text);
                report.expect (narrow (text) == defaults[i], title + " shows " + quoted (defaults[i]) + " by default (got " + quoted (narrow (text)) + ")");
            }
            else
            {
                report.expect ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, "the last parameter is the host's bypass (" + title + ")");
            }
        }
        report.end();
    }

    // The editor in a real window (under Wine this needs an X display): the view attaches to a
    // host window, puts its own child window there at the size it reports, paints and detaches.
    void checkEditor (Vst::IEditController& controller)
    {
        // The calls follow the order a view's life requires: create, ask for its size, attach to a
        // window, detach, release, and only then destroy the host window. Destroying the window
        // first would take the editor's child window away underneath a view that is still
        // attached.
        report.begin ("Editor opens in a window");
        auto* view = controller.createView (Vst::ViewType::kEditor);
        if (! report.expect (view != nullptr, "the controller creates an editor view"))
        {
            report.end();
            return;
        }
        report.expect (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "the view takes an HWND");
        ViewRect size;
        report.expect (view->getSize (&size) == kResultOk && size.getWidth() >= 100 && size.getHeight() >= 100,
                       format ("the view reports its size (%d x %d)", size.getWidth(), size.getHeight()));
        // These are outer sizes, and the frame and title bar take part of them, so the extra 64
        // leaves the client area room for the view. The STATIC class is built into Windows, so no
        // window class has to be registered.
        HWND window = CreateWindowExW (0, L"STATIC", L"tovel_winhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       0, 0, size.getWidth() + 64, size.getHeight() + 64, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
        // The second check runs only if the first one passed, so the view is never handed a null
        // window.
        if (report.expect (window != nullptr, "host window created")
            && report.expect (view->attached (window, kPlatformTypeHWND) == kResultOk, "the view attaches to the host window"))
        {
            // Runs the message loop for half a second. Painting and timers on Windows arrive as
            // messages on the thread that made the window, so without this the editor would be
            // closed before it had drawn anything. The short sleep keeps the loop from taking a
            // whole processor core.
            const auto until = GetTickCount64() + 500;
            while (GetTickCount64() < until)
            {
                deliverPendingMessages();
                Sleep (10);
            }
            // Asks Windows rather than the view, so the size compared is that of the child window
            // that really exists.
            HWND child = GetWindow (window, GW_CHILD);
            RECT client {};
            report.expect (child != nullptr && GetClientRect (child, &client) != 0
                               && client.right - client.left == size.getWidth() && client.bottom - client.top == size.getHeight(),
                           format ("the editor's window is in the host window at %d x %d (got %ld x %ld)", size.getWidth(), size.getHeight(),
                                   client.right - client.left, client.bottom - client.top));
            report.expect (view->removed() == kResultOk, "the view detaches");
        }
        view->release();
        if (window != nullptr)
            DestroyWindow (window);
        // What the closed editor posted to this thread is delivered now, while the controller
        // that posted it still lives, rather than later to a torn-down plug-in.
        deliverPendingMessages();
        report.end();
    }

    // Empties the queue without waiting. The null window argument selects messages for all windows
    // of this thread as well as those posted to the thread itself, which is how the editor's late
    // messages are caught after its window has gone.
    static void deliverPendingMessages()
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
    }

    // Looking up a title that is not in the map inserts it with id 0, so this is for use only
    // after checkParameters has seen the title.
    Vst::ParamID id (const char* name) { return parameterIds[name]; }

    // Runs the simple cases first, where the expected output is silence or the input itself, then
    // the checks that take the repeats apart. The last argument of render is the seed for the
    // draws; each call uses a different one.
    void checkAudio()
    {
        const size_t twoSeconds = static_cast<size_t> (2.0 * kSampleRate);
        const std::vector<Signal> stereoIn { noise (twoSeconds, 1, 0.5f), noise (twoSeconds, 2, 0.5f) };
        const std::vector<Signal> monoIn { noise (twoSeconds, 3, 0.5f) };

        report.begin ("Audio: Mix 0 gives the dry input (stereo, mono and mono to stereo)");
        {
            struct Case { const std::vector<Signal>* in; int32 outs; const char* name; };
            for (const auto& c : { Case { &stereoIn, 2, "stereo" }, Case { &monoIn, 1, "mono" }, Case { &monoIn, 2, "mono to stereo" } })
            {
                const auto r = render (*factory, *c.in, c.outs, { { id ("Mix"), 0.0 } }, 11);
                if (! report.expect (r.ok, std::string ("processing ran, ") + c.name))
                    continue;
                for (int32 ch = 0; ch < c.outs; ++ch)
                {
                    // An output channel beyond the last input channel is compared with that last
                    // input. For mono to stereo, channel 1 gives min (1, 0) = 0, so both outputs
                    // must equal the one input.
                    const auto& dry = (*c.in)[std::min<size_t> (static_cast<size_t> (ch), c.in->size() - 1)];
                    // The comparison is exact, and a result equal to the length means that no
                    // sample differs.
                    const auto at = firstDifference (r.out[static_cast<size_t> (ch)], dry);
                    report.expect (at == dry.size(), format ("%s, channel %d equals the input (first difference at sample %zu)", c.name, ch, at));
                }
            }
        }
        report.end();

        report.begin ("Audio: Gate with Probability 0 gives silence");
        {
            // Mode is not set because Gate is its default, as checkParameters confirms.
            const auto r = render (*factory, stereoIn, 2, { { id ("Probability"), 0.0 } }, 12);
            if (report.expect (r.ok, "processing ran"))
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    // Picks the sample with the largest magnitude; it keeps its sign, so a failure
                    // reports which way the output went. The comparison with 0 has no tolerance: a
                    // gated output has to be exactly zero.
                    const auto peak = *std::max_element (r.out[ch].begin(), r.out[ch].end(), [] (float a, float b) { return std::fabs (a) < std::fabs (b); });
                    report.expect (peak == 0.0f, format ("channel %zu is silent (peak %g)", ch, static_cast<double> (peak)));
                }
        }
        report.end();

        report.begin ("Audio: Sum with Probability 0 gives the dry input once the gain has settled");
        {
            const auto r = render (*factory, stereoIn, 2, { { id ("Probability"), 0.0 }, { id ("Mode"), 0.0 } }, 13);
            // The gain flags' 100 Hz smoothing has settled well within 50 ms.
            const size_t settled = static_cast<size_t> (0.05 * kSampleRate);
            if (report.expect (r.ok, "processing ran"))
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    float worst = 0.0f;
                    // Starts after the settling time, since the smoothed gain colours the first
                    // samples. The small tolerance below is there for the same reason: a smoothed
                    // gain closes in on its target and need not reach it to the last bit.
                    for (size_t i = settled; i < twoSeconds; ++i)
                        worst = std::max (worst, std::fabs (r.out[ch][i] - stereoIn[ch][i]));
                    report.expect (worst <= 1.0e-6f, format ("channel %zu equals the input after 50 ms (largest difference %g)", ch, static_cast<double> (worst)));
                }
        }
        report.end();

        checkWindowedCopies();
        checkAgainstEngine();
    }

    // Probability 100, Gate, Mix 100, Stereo Link. The left input counts samples (sample t holds
    // (t + 1) / 2^18, exact in a float) and the right input is constant 0.5, so every output
    // sample tells which input sample it is a copy of and under which window weight: the right
    // output is half the weight, the left output the weight times the counted sample.
    void checkWindowedCopies()
    {
        // Four seconds at 48 kHz are 192000 samples, below the 262144 of the unit, so the counting
        // signal stays below 1 and every count fits a float's 24-bit mantissa.
        const size_t length = static_cast<size_t> (4.0 * kSampleRate);
        const double unit = 1.0 / 262144.0;
        std::vector<Signal> in (2, Signal (length, 0.5f));
        // Counting starts at 1, because a first sample of 0 could not be told apart from silence.
        for (size_t t = 0; t < length; ++t)
            in[0][t] = static_cast<float> (static_cast<double> (t + 1) * unit);

        const char* directions[] = { "Forward", "Reverse", "Alternate" };
        for (int direction = 0; direction < 3; ++direction)
        {
            report.begin (std::string ("Audio: Probability 100 gives windowed copies of the input, ") + directions[direction]);
            // Link is essential here: the weight read from the right channel is applied to the
            // left one, which holds only if both channels play the same event. Direction has three
            // choices, so they lie at the normalised values 0, 0.5 and 1.
            const auto r = render (*factory, in, 2, { { id ("Stereo"), 1.0 }, { id ("Direction"), direction * 0.5 } }, 20u + static_cast<unsigned> (direction));
            if (! report.expect (r.ok, "processing ran"))
            {
                report.end();
                continue;
            }
            // The value -1 means not yet passed live, which no real weight can equal.
            std::vector<float> liveWeight (length, -1.0f); // the weight each input sample got when it passed live
            std::vector<long> source (length, -1);          // input sample each output sample copies, -1: none
            size_t bad = 0, live = 0, copies = 0, lateCopies = 0, wrongWeight = 0;
            long firstBad = -1;
            for (size_t t = 0; t < length; ++t)
            {
                // Undoes the constant 0.5 of the right input. Doubling a float is exact, so this
                // is the very weight the engine applied.
                const float weight = 2.0f * r.out[1][t];
                const float value = r.out[0][t];
                // Weight 0 occurs where the window touches zero, and the left channel must be 0
                // there too. Such samples keep source -1, and these gaps are what separates one
                // pass from the next further down.
                if (weight == 0.0f)
                {
                    if (value != 0.0f && bad++ == 0)
                        firstBad = static_cast<long> (t);
                    continue;
                }
                // Recovers the input position. If the right output is 0.25 and the left is 50 /
                // 262144, the weight is 0.5 and the count 50 / 0.5 = 100, so s = 99. The product
                // was rounded to a float, hence the round here; the error is far below half a
                // count.
                const double counted = std::round (static_cast<double> (value) / unit / static_cast<double> (weight));
                const long s = static_cast<long> (counted) - 1;
                // Confirms the guess by repeating the multiplication and asking for the identical
                // float. The range tests come first in the chain, so in is never indexed with an s
                // outside the signal. The upper bound t also states that no output may use input
                // from the future.
                const bool exact = s >= 0 && s <= static_cast<long> (t) && weight <= 1.0f
                                   && weight * in[0][static_cast<size_t> (s)] == value;
                if (! exact)
                {
                    if (bad++ == 0)
                        firstBad = static_cast<long> (t);
                    continue;
                }
                source[t] = s;
                // A sample that copies its own position is the live pass; anything older is a
                // repeat.
                if (s == static_cast<long> (t))
                {
                    ++live;
                    liveWeight[t] = weight;
                }
                else
                {
                    ++copies;
                    // Output is walked in time order and s is below t here, so the live weight of
                    // s, if there is one, has already been stored. The repeats must carry the same
                    // weight as the live pass because the window was applied when the slice was
                    // taken, not again on playback.
                    if (liveWeight[static_cast<size_t> (s)] < 0.0f)
                        ++lateCopies;
                    else if (liveWeight[static_cast<size_t> (s)] != weight)
                        ++wrongWeight;
                }
            }
            report.expect (bad == 0, format ("every sample is a window weight (0 ... 1) times an input sample at or before it (%zu are not, first at %ld)", bad, firstBad));
            report.expect (lateCopies == 0, format ("every copy repeats a sample that first passed live (%zu do not)", lateCopies));
            report.expect (wrongWeight == 0, format ("every copy carries the window weight its sample had when it passed live (%zu do not)", wrongWeight));
            // An event of N passes has one live pass and N - 1 repeats, so even with the fewest, N
            // = 2, repeats make up about half of it. The 45 % leaves room for samples of weight 0
            // and for an event cut off by the end of the signal.
            report.expect (live > length / 10 && copies >= length * 45 / 100,
                           format ("live passes and repeats both occur, repeats at least 45 %% (%zu live, %zu copies of %zu)", live, copies, length));

            // The live passes, one per event: positions 1 ... L - 1 of a slice of L samples, the
            // next event starting N * L samples later. Each gets the engine's window: linear
            // fades of fadeLen samples (the Envelope of 5 ms is a 0.05 s fade for the engine,
            // at most half the slice), weight 1 between them.
            std::vector<std::pair<size_t, size_t>> runs; // start, length
            // Groups neighbouring live samples into runs. Since the window is 0 at position 0 of a
            // slice, a run starts at position 1 and is one sample shorter than the slice. The test
            // for t == 0 keeps t - 1 from wrapping round.
            for (size_t t = 0; t < length; ++t)
                if (source[t] == static_cast<long> (t))
                {
                    if (t == 0 || source[t - 1] != static_cast<long> (t - 1))
                        runs.emplace_back (t, 0);
                    ++runs.back().second;
                }
            size_t events = 0, badLength = 0, badPasses = 0, badFade = 0, badWindow = 0;
            // The last run is left out, because no later start gives its event's length and the
            // end of the signal may have cut it short. Writing the condition as i + 1 also copes
            // with an empty list, where size() - 1 would wrap to a huge number.
            for (size_t i = 0; i + 1 < runs.size(); ++i)
            {
                ++events;
                const auto [start, run] = runs[i];
                // A run of 4799 samples means a slice of 4800. If the next run starts 14400
                // samples later, the event has 14400 / 4800 = 3 passes; both starts are at
                // position 1, so the offset cancels out.
                const auto sliceLen = static_cast<long> (run + 1);
                const auto eventLen = static_cast<long> (runs[i + 1].first - start);
                // Size 150 ms: slices of 0.0268 ... 0.1479 s; Repeats 15: 2 ... 14 passes.
                if (sliceLen < 1288 || sliceLen > 7098)
                    ++badLength;
                if (eventLen % sliceLen != 0 || eventLen / sliceLen < 2 || eventLen / sliceLen > 14)
                    ++badPasses;
                // The first live sample is position 1 of the fade, so its weight is one fade step,
                // and the reciprocal gives the fade's length: a weight of 1 / 2400 means 2400
                // samples.
                const float fadeStep = 2.0f * r.out[1][start];
                const long fadeLen = std::lround (1.0 / static_cast<double> (fadeStep));
                // A slice of 3000 samples can fade for only 1500, a slice of 7000 for the full
                // 2400. A difference of one sample is accepted because the length is derived from
                // a rounded float.
                if (std::labs (fadeLen - std::min (2400L, sliceLen / 2)) > 1)
                    ++badFade;
                for (long pos = 1; pos < sliceLen; ++pos)
                {
                    // For a slice of 7000 and a fade of 2400, position 2399 expects 2399 steps,
                    // positions 2400 to 4600 expect 1, and position 4601 expects 2399 steps again.
                    // The measured step is used instead of 1 / 2400 so that the products can be
                    // compared exactly.
                    const float expected = fadeLen > pos ? static_cast<float> (pos) * fadeStep
                                         : pos > sliceLen - fadeLen ? static_cast<float> (sliceLen - pos) * fadeStep
                                         : 1.0f;
                    // The run begins at position 1, hence the - 1 in the index.
                    if (2.0f * r.out[1][start + static_cast<size_t> (pos - 1)] != expected)
                    {
                        ++badWindow;
                        // Stops at the first wrong sample, so badWindow counts events and not
                        // samples.
                        break;
                    }
                }
            }
            report.expect (events >= 3, format ("several whole events (%zu)", events));
            report.expect (badLength == 0, format ("slices of 1288 ... 7098 samples (%zu are not)", badLength));
            report.expect (badPasses == 0, format ("events of 2 ... 14 whole passes (%zu are not)", badPasses));
            report.expect (badFade == 0, format ("fades of min (2400, slice / 2) samples (%zu are not)", badFade));
            report.expect (badWindow == 0, format ("live passes under linear fades with weight 1 between them (%zu are not)", badWindow));

            // Steps between neighbouring copies inside one pass: +1 forward, -1 reversed.
            size_t up = 0, down = 0, other = 0;
            // Both neighbours must be repeats. The sample of weight 0 between two passes has
            // source -1, so a jump from the end of one pass to the start of the next is never
            // counted as a step.
            for (size_t t = 1; t < length; ++t)
                if (source[t] >= 0 && source[t - 1] >= 0 && source[t] != static_cast<long> (t) && source[t - 1] != static_cast<long> (t - 1))
                {
                    // Sources 500 then 501 count as up, 501 then 500 as down; a skipped or doubled
                    // sample lands in other, which must stay 0 for all three directions.
                    const long step = source[t] - source[t - 1];
                    (step == 1 ? up : step == -1 ? down : other)++;
                }
            if (direction == 0)
                report.expect (up > 0 && down == 0 && other == 0, format ("forward copies run forward (%zu up, %zu down, %zu other)", up, down, other));
            else if (direction == 1)
                report.expect (down > 0 && up == 0 && other == 0, format ("reversed copies run backward (%zu up, %zu down, %zu other)", up, down, other));
            else
                report.expect (up > 0 && down > 0 && other == 0, format ("alternating copies run both ways (%zu up, %zu down, %zu other)", up, down, other));
            report.end();
        }
    }

    // The module's wet path against the engine's code fed the same draws of Windows' rand,
    // sample for sample, for each direction, with Separate and Link.
    void checkAgainstEngine()
    {
        // This covers what the window checks leave open: which events the draws produce, and
        // Separate, where the channels need not share them. Both sides get the same input, the
        // same seed and the same division into blocks, so the outputs have to agree exactly from
        // the first sample to the last.
        report.begin ("Audio: Probability 100 matches the engine fed the same draws");
        const size_t length = static_cast<size_t> (3.0 * kSampleRate);
        const std::vector<Signal> in { noise (length, 7, 0.5f), noise (length, 8, 0.5f) };
        for (int direction = 0; direction < 3; ++direction)
            for (const bool link : { false, true })
            {
                // Gives the six combinations the seeds 100 to 105, so each is tested on different
                // events.
                const unsigned seed = 100u + static_cast<unsigned> (direction * 2 + (link ? 1 : 0));
                const auto r = render (*factory, in, 2, { { id ("Stereo"), link ? 1.0 : 0.0 }, { id ("Direction"), direction * 0.5 } }, seed);
                if (! report.expect (r.ok, "processing ran"))
                    continue;
                // The reference takes the division into blocks that render reports having used, so
                // render has to run first.
                const auto wet = referenceWet (in, r.blocks, direction, link, seed);
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const auto at = firstDifference (r.out[ch], wet[ch]);
                    report.expect (at == length, format ("direction %d, %s, channel %zu: first difference at sample %zu of %zu",
                                                         direction, link ? "Link" : "Separate", ch, at, length));
                }
            }
        report.end();
    }
};

// Compares what the factory says about its classes with the expected table, in order: the
// component is class 0 and the controller class 1. The extended interfaces come back as counted
// references, released at the end.
void checkClassInfo (IPluginFactory& factory)
{
    report.begin ("Classes");
    auto* factory2 = queryFrom<IPluginFactory2> (&factory);
    auto* factory3 = queryFrom<IPluginFactory3> (&factory);
    report.expect (factory2 != nullptr && factory3 != nullptr, "the factory offers the extended and the UTF-16 class descriptions");

    struct Expected { const char* category; const char* subCategories; const ClassId* cid; };
    std::vector<Expected> expected { { kVstAudioEffectClass, "Fx|Delay", &componentId },
                                     { kVstComponentControllerClass, "Fx|Delay", &controllerId } };
    // Later JUCE versions add a compatibility class; the JUCE 7.0.5 this builds with has none.
   #if TOVEL_JUCE_VERSION >= 0x070006
    expected.push_back ({ "Plugin Compatibility Class", "", &compatibilityId });
   #endif
    const int32 count = factory.countClasses();
    report.expect (count == static_cast<int32> (expected.size()), format ("%zu classes (got %d)", expected.size(), count));

    // The smaller of the two counts bounds the loop. A wrong number of classes has been reported
    // above, and this keeps the loop from reading past the table or asking for a class that does
    // not exist.
    for (int32 i = 0; i < std::min<int32> (count, static_cast<int32> (expected.size())); ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        PClassInfo2 info; // the SDK's constructors zero the structures
        // Without the extended interface the class is skipped; its absence already counts as a
        // failure above, so it is not reported again for each class.
        if (factory2 == nullptr || ! report.expect (factory2->getClassInfo2 (i, &info) == kResultOk, format ("class %d described", i)))
            continue;
        const std::string which = format ("class %d: ", i);
        report.expect (std::string (info.category) == e.category, which + "category " + quoted (e.category) + " (got " + quoted (info.category) + ")");
        report.expect (std::string (info.name) == "Tovel v2", which + "name \"Tovel v2\" (got " + quoted (info.name) + ")");
        report.expect (std::string (info.subCategories) == e.subCategories, which + "sub-categories " + quoted (e.subCategories) + " (got " + quoted (info.subCategories) + ")");
        report.expect (std::string (info.vendor) == "Marrowfen", which + "vendor \"Marrowfen\" (got " + quoted (info.vendor) + ")");
        report.expect (std::string (info.version) == TOVEL_VERSION, which + "version " + quoted (TOVEL_VERSION) + " (got " + quoted (info.version) + ")");
        // The module reports the version of the SDK it was built with: the one JUCE bundles.
        report.expect (std::string (info.sdkVersion) == kVstVersionString, which + "SDK version " + quoted (kVstVersionString) + " (got " + quoted (info.sdkVersion) + ")");
        report.expect (info.cardinality == PClassInfo::kManyInstances, which + "many instances");
        report.expect (info.classFlags == 0, which + format ("class flags 0 (got %u)", info.classFlags));
        report.expect (sameId (info.cid, *e.cid), which + "id " + hexBytes (e.cid->bytes, 16) + " (got " + hexBytes (info.cid, 16) + ")");

        PClassInfoW wide;
        if (factory3 != nullptr && report.expect (factory3->getClassInfoUnicode (i, &wide) == kResultOk, which + "UTF-16 description"))
        {
            report.expect (narrow (wide.name) == "Tovel v2" && narrow (wide.vendor) == "Marrowfen" && narrow (wide.version) == TOVEL_VERSION,
                           which + "UTF-16 name, vendor and version (got " + quoted (narrow (wide.name)) + ", " + quoted (narrow (wide.vendor)) + ", " + quoted (narrow (wide.version)) + ")");
            report.expect (sameId (wide.cid, *e.cid), which + "UTF-16 description has the same id");
        }
    }
    // The literal bytes a Windows host sees for the component class.
    const unsigned char literal[16] = { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'M', 'R', 'W', 'F', 't', 'o', 'v', '2' };
    report.expect (std::memcmp (literal, componentId.bytes, 16) == 0, "component id bytes 01 EF CD AB 82 91 EB FA \"MRWFtov2\"");
    if (factory2 != nullptr)
        factory2->release();
    if (factory3 != nullptr)
        factory3->release();
    report.end();
}

// Uses one component instance for all its groups, then pairs it with a controller and hands that
// to host. The state checks build on each other, and the controller checks at the end fill the
// parameter ids wmain looks at before running audio.
void checkComponent (IPluginFactory& factory, Host& host)
{
    report.begin ("Component: private interface, buses and layouts");
    auto* component = createFrom<Vst::IComponent> (factory, componentId);
    // The null argument means no host context is offered, so the component has to initialise
    // without one.
    if (! report.expect (component != nullptr && component->initialize (nullptr) == kResultOk, "component created and initialised"))
    {
        report.end();
        return;
    }
    // A successful query adds a reference, which is given back below through FUnknown, the base
    // that every interface of the SDK shares.
    void* privateInterface = nullptr;
    report.expect (component->queryInterface (reinterpret_cast<const char*> (processorInterfaceId.bytes), &privateInterface) == kResultOk
                       && privateInterface != nullptr,
                   "answers the framework's processor interface id " + hexBytes (processorInterfaceId.bytes, 16));
    if (privateInterface != nullptr)
        static_cast<FUnknown*> (privateInterface)->release();

    TUID controllerClass {};
    report.expect (component->getControllerClassId (controllerClass) == kResultTrue && sameId (controllerClass, controllerId),
                   "names the controller class");

    // Input and output must look alike: a single audio bus with two channels by default, and no
    // event bus.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        const char* expectedName = direction == Vst::kInput ? "Input" : "Output";
        Vst::BusInfo bus {};
        report.expect (component->getBusCount (Vst::kAudio, direction) == 1, std::string ("one audio bus ") + expectedName);
        if (component->getBusInfo (Vst::kAudio, direction, 0, bus) == kResultOk)
            report.expect (narrow (bus.name) == expectedName && bus.channelCount == 2,
                           std::string ("bus ") + quoted (expectedName) + format (", 2 channels (got %s, %d)", quoted (narrow (bus.name)).c_str(), bus.channelCount));
        report.expect (component->getBusCount (Vst::kEvent, direction) == 0, std::string ("no event bus ") + expectedName);
    }

    auto* processor = queryFrom<Vst::IAudioProcessor> (component);
    struct Layout { Vst::SpeakerArrangement in, out; bool accepted; const char* name; };
    const Layout layouts[] = {
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, true, "mono to mono" },
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, true, "mono to stereo" },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true, "stereo to stereo" },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false, "stereo to mono" },
        { Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, false, "5.1 to 5.1" },
    };
    if (report.expect (processor != nullptr, "component is an audio processor"))
    {
        // Each layout is copied because the table is const and setBusArrangements takes pointers
        // to non-const arrangements. The table includes layouts that must be refused, so a
        // component that accepts everything fails as well.
        for (auto layout : layouts)
        {
            const bool accepted = processor->setBusArrangements (&layout.in, 1, &layout.out, 1) == kResultTrue;
            report.expect (accepted == layout.accepted, std::string (layout.name) + (layout.accepted ? " accepted" : " refused"));
        }
        report.expect (processor->getLatencySamples() == 0, "no latency");
        processor->release();
    }

    report.end();

    // The Windows module's preset root is the fixed Windows folder, with forward slashes.
    report.begin ("Windows preset root");
    {
        const std::string windowsRoot = "C:/Program Files/Common Files/";
        const std::string defaultPreset = windowsRoot + "Marrowfen/Tovel v2/Presets/Factory/Default.mf";
        std::string image;
        // Searches the raw bytes of the file, opened in binary mode so that nothing is translated.
        // If it cannot be opened, image stays empty and the search for the Windows root fails.
        if (FILE* file = _wfopen (host.modulePath.c_str(), L"rb"))
        {
            char chunk[65536];
            // fread returns the number of bytes it got, so the last, shorter chunk is added at its
            // true length and a 0 ends the loop.
            for (size_t n; (n = std::fread (chunk, 1, sizeof (chunk), file)) > 0;)
                image.append (chunk, n);
            std::fclose (file);
        }
        report.expect (image.find (windowsRoot) != std::string::npos, "the module holds the root " + quoted (windowsRoot));
        report.expect (image.find ("~/.local/share/") == std::string::npos, "the module holds no Linux preset root");

        // A new instance's saved state names the default preset, once the state carries one.
        MemoryStream state;
        report.expect (component->getState (&state) == kResultOk && ! state.bytes.empty(), "the component saves a state");
        const auto at = state.bytes.find ("presetPath=\"");
        // A state without a preset path is only noted, not counted as a failure.
        if (at == std::string::npos)
        {
            std::printf ("  note: the saved state names no preset path\n");
        }
        else
        {
            // Takes the text between the quotes: presetPath="a/b" gives a/b. If the closing quote
            // were absent, substr would stop at the end of the state.
            const auto start = at + std::strlen ("presetPath=\"");
            const auto path = state.bytes.substr (start, state.bytes.find ('"', start) - start);
            report.expect (path == defaultPreset, "the saved state names " + quoted (defaultPreset) + " (got " + quoted (path) + ")");
        }
    }
    report.end();

    // The state goes through the plug-in's own reader on Windows too: an edited state is taken
    // and saved again exactly as given, and a hostile one (1 MiB of "&" as text, never closed) returns at once
    // and changes nothing.
    report.begin ("Saved state read back");
    {
        MemoryStream saved;
        component->getState (&saved);
        auto edited = saved.bytes;
        // The text is looked up first, since replace would throw if given a position of npos.
        const auto at = edited.find ("/Factory/");
        if (report.expect (at != std::string::npos, "the saved state names the factory folder"))
        {
            // Both strings have nine characters, so the state keeps its length and any size stored
            // ahead of the text still fits.
            edited.replace (at, 9, "/Edited!/");
            MemoryStream in, out;
            in.bytes = edited;
            report.expect (component->setState (&in) == kResultOk, "an edited state is restored");
            component->getState (&out);
            // Equality of all bytes shows both that the reader took the new folder over and that
            // the writer added or reordered nothing.
            report.expect (out.bytes == edited, "the restored state is saved again byte for byte");
        }

        const std::string text = "<Marrowfen presetPath=\"x\">" + std::string ((1 << 20) - 64, '&');
        MemoryStream hostile, after;
        hostile.bytes = std::string ("VC2!", 4);
        // Writes the length of the text as four bytes, lowest first. The text is 26 + 1048576 - 64
        // = 1048538 characters, or 0x000FFFDA, so the bytes are DA FF 0F 00. The header is
        // therefore consistent, and it is the text behind it that the reader has to turn down.
        for (int shift = 0; shift < 32; shift += 8)
            hostile.bytes += static_cast<char> ((text.size() >> shift) & 0xff);
        hostile.bytes += text;
        hostile.bytes += '\0';
        MemoryStream original;
        original.bytes = saved.bytes;
        // The component still holds the edited state at this point, so the original goes back in
        // first. Otherwise the comparison with saved would fail even if the second call changed
        // nothing.
        component->setState (&original);
        component->setState (&hostile);
        component->getState (&after);
        report.expect (after.bytes == saved.bytes, "a hostile state changes nothing");
    }
    report.end();

    report.begin ("Edit controller connects to the component");
    auto* controller = createFrom<Vst::IEditController> (factory, controllerId);
    if (report.expect (controller != nullptr && controller->initialize (nullptr) == kResultOk, "controller created and initialised"))
    {
        // Connect the two halves the way hosts do, so that the controller sees the processor.
        auto* componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        // The connection is needed in both directions, and the chain stops at the first null
        // pointer or refusal.
        const bool connected = componentPoint != nullptr && controllerPoint != nullptr
                               && componentPoint->connect (controllerPoint) == kResultTrue
                               && controllerPoint->connect (componentPoint) == kResultTrue;
        report.expect (connected, "component and controller connect");
        // Closed here because checkParameters and checkEditor open groups of their own.
        report.end();
        if (connected)
        {
            host.checkParameters (*controller);
            // An empty DISPLAY counts as none. The editor is then reported as skipped, so a
            // machine without a screen can still run the other checks.
            if (const char* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
                host.checkEditor (*controller);
            else
                report.skip ("Editor opens in a window", "no X display");
        }
        // The two halves hold on to each other once connected, so they are parted before either is
        // terminated. The connection points are references of their own, released apart from the
        // objects they belong to.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        // terminate undoes initialize and has to come before the last release, which may destroy
        // the object.
        controller->terminate();
        controller->release();
    }
    else
    {
        report.end();
    }
    component->terminate();
    component->release();
}
} // namespace

// Exits with 2 for wrong usage and 1 if the module does not load; otherwise the report decides the
// exit code. The order inside is that of a real host: load, InitDll, factory, work, release
// everything, ExitDll, FreeLibrary.
int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tovel_winhost <path of the module file inside the bundle>\n");
        return 2;
    }
    const std::wstring path = argv[1];

    // The file and its bundle carry the module's name; hosts show the plug-in name instead.
    report.begin ("Module file name");
    const std::string moduleName = TOVEL_MODULE_NAME ".vst3";
    // Widens character by character, which is right as long as the module's name is plain ASCII.
    const std::wstring moduleFile (moduleName.begin(), moduleName.end());
    // For a module called X the path has to end in \X.vst3\Contents\x86_64-win\X.vst3, the place
    // where hosts look inside a bundle.
    const std::wstring tail = L"\\" + moduleFile + L"\\Contents\\x86_64-win\\" + moduleFile;
    // The size test comes first because path.size() - tail.size() would wrap round for a path
    // shorter than the tail.
    report.expect (path.size() > tail.size() && path.compare (path.size() - tail.size(), tail.size(), tail) == 0,
                   "the module is " + narrow (tail.c_str()) + " (got " + narrow (path.c_str()) + ")");
    report.end();

    report.begin ("Module loads and exports the Windows entry points");
    HMODULE module = LoadLibraryW (path.c_str());
    if (! report.expect (module != nullptr, format ("LoadLibrary (error %lu)", GetLastError())))
    {
        report.end();
        report.finish ("checks of the Windows module under Wine");
        return 1;
    }
    const auto tables = readModuleTables (module);
    // A sorted copy, so the comparison depends on which names are exported and not on their order
    // in the table.
    auto exports = tables.exports;
    std::sort (exports.begin(), exports.end());
    report.expect (exports == std::vector<std::string> { "ExitDll", "GetPluginFactory", "InitDll" },
                   "exports exactly ExitDll, GetPluginFactory, InitDll (got " + joined (exports) + ")");
    // A static runtime: a host machine has no MinGW DLLs.
    std::vector<std::string> foreign;
    for (const auto& dll : tables.imports)
    {
        // DLL names ignore case on Windows, so the prefix is tested in lower case. The MinGW
        // runtime's DLLs begin with "lib", as in libstdc++-6.dll or libwinpthread-1.dll. Calling
        // rfind with position 0 looks at the start of the name only.
        std::string lower = dll;
        std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        if (lower.rfind ("lib", 0) == 0)
            foreign.push_back (dll);
    }
    report.expect (! tables.imports.empty() && foreign.empty(), "imports only system DLLs (" + joined (tables.imports) + ")");

    using BoolEntry = bool (*)();
    using FactoryEntry = IPluginFactory* (PLUGIN_API*)();
    // The detour through void* avoids the warning GCC gives for a direct cast between unrelated
    // function pointer types.
    auto initDll = reinterpret_cast<BoolEntry> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto exitDll = reinterpret_cast<BoolEntry> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory = reinterpret_cast<FactoryEntry> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    report.expect (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "entry points found");
    // InitDll has to run before GetPluginFactory is called, since it sets up the module.
    report.expect (initDll != nullptr && initDll(), "InitDll returns true");
    report.end();

    if (getFactory != nullptr)
    {
        report.begin ("Factory information");
        IPluginFactory* factory = getFactory();
        // Each call hands out a reference, whether or not both point to the same object, so both
        // must be released.
        IPluginFactory* second = getFactory();
       #if TOVEL_JUCE_VERSION >= 0x070006
        report.expect (factory != nullptr && second != nullptr && factory != second, "two calls give two factory objects");
       #else
        // JUCE 7.0.5 hands out one shared factory, counted once more for each call.
        report.expect (factory != nullptr && second != nullptr, "two calls give a factory each");
       #endif
        PFactoryInfo info, secondInfo;
        if (factory != nullptr && report.expect (factory->getFactoryInfo (&info) == kResultOk, "factory information"))
        {
            report.expect (std::string (info.vendor) == "Marrowfen", "vendor \"Marrowfen\" (got " + quoted (info.vendor) + ")");
            report.expect (std::string (info.url) == TOVEL_WEBSITE, "web address " + quoted (TOVEL_WEBSITE) + " (got " + quoted (info.url) + ")");
            report.expect (std::string (info.email).empty(), "empty e-mail (got " + quoted (info.email) + ")");
            report.expect (info.flags == PFactoryInfo::kUnicode, format ("flags 16, Unicode alone (got %d)", info.flags));
            // memcmp covers the whole structures, including the bytes behind the end of each
            // string, so the two answers must agree in full and not just in their visible text.
            report.expect (second != nullptr && second->getFactoryInfo (&secondInfo) == kResultOk
                               && std::memcmp (&info, &secondInfo, sizeof (info)) == 0
                               && second->countClasses() == factory->countClasses(),
                           "the second factory answers the same");
        }
        report.end();
        if (second != nullptr)
            second->release();

        if (factory != nullptr)
        {
            Host host;
            host.factory = factory;
            host.modulePath = path;
            // Only looks at descriptions and creates nothing, so it comes before the checks that
            // make instances.
            checkClassInfo (*factory);
            checkComponent (*factory, host);
            // With fewer than eight titles recorded, the audio checks would set the wrong
            // parameters, so they are left out; this also happens if the controller could not be
            // created or connected.
            if (host.parameterIds.size() >= 8)
                host.checkAudio();
            // The last reference to the module's objects held here. Their code lies inside the
            // module, so it must be given back before ExitDll and FreeLibrary below.
            factory->release();
        }
    }

    checkVersionResource (path);

    report.begin ("Module unloads");
    // ExitDll has to come before FreeLibrary, because afterwards the pointer leads into memory
    // that may no longer be mapped.
    report.expect (exitDll != nullptr && exitDll(), "ExitDll returns true");
    report.expect (FreeLibrary (module) != 0, "FreeLibrary");
    report.end();

    return report.finish ("checks of the Windows module under Wine");
}
