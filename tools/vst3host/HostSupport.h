#pragma once

// What our two small VST3 hosts share: the Windows host run under Wine (tools/winhost) and the
// raw Linux host (tools/rawhost). Both drive the module through the SDK's interfaces alone, with
// the host's side of those interfaces written here: a report of named check groups, class ids as
// the module lays them out, parameter-change queues, a memory stream, and one rendering of audio
// through a fresh component, with the engine's own code fed the same draws as its reference.
//
// Header only: each host is one unit, which defines INIT_CLASS_IID before including this, so the
// SDK's interface ids are defined once per program.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "pluginterfaces/vst/vsttypes.h"

#include "Repeater.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tovel::host
{
using namespace Steinberg;

//==============================================================================
// A gtest-like report: named groups of expectations; a group fails when any expectation fails.
struct Report
{
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    std::string current;
    int currentFailures = 0;

    void begin (const std::string& name)
    {
        current = name;
        currentFailures = 0;
        std::printf ("[ RUN      ] %s\n", name.c_str());
        std::fflush (stdout);
    }

    bool expect (bool ok, const std::string& what)
    {
        if (! ok)
        {
            ++currentFailures;
            std::printf ("  failed: %s\n", what.c_str());
            std::fflush (stdout);
        }
        return ok;
    }

    // Ends the current group; true when it passed.
    bool end()
    {
        const bool ok = currentFailures == 0;
        ++(ok ? passed : failed);
        std::printf (ok ? "[       OK ] %s\n" : "[  FAILED  ] %s\n", current.c_str());
        std::fflush (stdout);
        return ok;
    }

    void skip (const std::string& name, const std::string& why)
    {
        ++skipped;
        std::printf ("[  SKIPPED ] %s (%s)\n", name.c_str(), why.c_str());
        std::fflush (stdout);
    }

    // The stage's count line (tools/common.sh, report_counts); the exit status of the program.
    int finish (const char* label) const
    {
        std::printf ("%d passed, %d failed, %d skipped (%s)\n", passed, failed, skipped, label);
        std::fflush (stdout);
        return failed == 0 ? 0 : 1;
    }
};

inline std::string format (const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start (args, fmt);
    std::vsnprintf (text, sizeof (text), fmt, args);
    va_end (args);
    return text;
}

inline std::string quoted (const std::string& s) { return "\"" + s + "\""; }

// UTF-16 texts of the SDK (and of Windows), as ASCII (the plug-in's texts are ASCII).
template <typename WideChar>
std::string narrow (const WideChar* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += *text < 128 ? static_cast<char> (*text) : '?';
    return result;
}

inline std::string hexBytes (const void* data, size_t size)
{
    std::string result;
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
        result += format (i == 0 ? "%02X" : " %02X", bytes[i]);
    return result;
}

//==============================================================================
// Class ids as the module lays them out. Windows: word 1 lowest byte first, then the two halves
// of word 2 each lowest byte first, then words 3 and 4 highest byte first. Linux: every word
// highest byte first. Written out here rather than taken from the SDK's macros, so that the
// checks do not share their code.
struct ClassId
{
    unsigned char bytes[16];
};

inline ClassId moduleClassId (uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    auto byte = [] (uint32_t w, int shift) { return static_cast<unsigned char> (w >> shift); };
    ClassId id {};
#if defined(_WIN32)
    const unsigned char layout[16] = { byte (w1, 0), byte (w1, 8), byte (w1, 16), byte (w1, 24),
                                       byte (w2, 16), byte (w2, 24), byte (w2, 0), byte (w2, 8),
#else
    const unsigned char layout[16] = { byte (w1, 24), byte (w1, 16), byte (w1, 8), byte (w1, 0),
                                       byte (w2, 24), byte (w2, 16), byte (w2, 8), byte (w2, 0),
#endif
                                       byte (w3, 24), byte (w3, 16), byte (w3, 8), byte (w3, 0),
                                       byte (w4, 24), byte (w4, 16), byte (w4, 8), byte (w4, 0) };
    std::memcpy (id.bytes, layout, sizeof (layout));
    return id;
}

constexpr uint32_t kManufacturerCode = 0x4D525746; // 'MRWF'
constexpr uint32_t kPluginCode = 0x746F7632;       // 'tov2'

inline const ClassId componentId = moduleClassId (0xABCDEF01, 0x9182FAEB, kManufacturerCode, kPluginCode);
inline const ClassId controllerId = moduleClassId (0xABCDEF01, 0x1234ABCD, kManufacturerCode, kPluginCode);
inline const ClassId compatibilityId = moduleClassId (0xABCDEF01, 0xC0DEF00D, kManufacturerCode, kPluginCode);
inline const ClassId processorInterfaceId = moduleClassId (0x0101ABAB, 0xABCDEF01, kManufacturerCode, kPluginCode);

inline bool sameId (const void* a, const ClassId& b) { return std::memcmp (a, b.bytes, 16) == 0; }

//==============================================================================
// The host's side of an interface: owned by the host, never by the plug-in, so counting
// references is a no-op; answers its own interfaces and FUnknown.
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    virtual ~HostObject() = default;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        void* found = nullptr;
        ((found = found == nullptr && FUnknownPrivate::iidEqual (queried, Interfaces::iid) ? static_cast<Interfaces*> (this) : found), ...);
        if (found == nullptr && FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            found = static_cast<FUnknown*> (static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*> (this));
        *obj = found;
        return found != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct ParameterPoint
{
    int32 offset;
    Vst::ParamValue value;
};

// One parameter's points in a block.
class ValueQueue : public HostObject<Vst::IParamValueQueue>
{
public:
    ValueQueue (Vst::ParamID idToUse, std::vector<ParameterPoint> pointsToUse) : id (idToUse), points (std::move (pointsToUse)) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[static_cast<size_t> (index)].offset;
        pointValue = points[static_cast<size_t> (index)].value;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    std::vector<ParameterPoint> points;
};

// Parameter changes handed to the component with a block; by default one point per parameter,
// at offset 0.
class ParameterChanges : public HostObject<Vst::IParameterChanges>
{
public:
    explicit ParameterChanges (const std::vector<std::pair<Vst::ParamID, double>>& changes)
    {
        for (const auto& [id, value] : changes)
            queues.emplace_back (id, std::vector<ParameterPoint> { { 0, value } });
    }
    explicit ParameterChanges (std::vector<ValueQueue> queuesToUse) : queues (std::move (queuesToUse)) {}

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::vector<ValueQueue> queues;
};

// A host's memory stream for the component's saved state.
class MemoryStream : public HostObject<IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::string content) : bytes (std::move (content)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = static_cast<size_t> (std::max<int64> (0, std::min<int64> (numBytes, static_cast<int64> (bytes.size()) - position)));
        std::memcpy (buffer, bytes.data() + position, n);
        position += static_cast<int64> (n);
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (n);
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* data = static_cast<const char*> (buffer);
        bytes.resize (std::max (bytes.size(), static_cast<size_t> (position) + static_cast<size_t> (numBytes)));
        std::copy (data, data + numBytes, bytes.begin() + static_cast<std::ptrdiff_t> (position));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64> (bytes.size());
        position = std::max<int64> (0, base + pos);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    std::string bytes;
    int64 position = 0;
};

//==============================================================================
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
Interface* createFrom (IPluginFactory& factory, const ClassId& cid)
{
    void* result = nullptr;
    if (factory.createInstance (reinterpret_cast<FIDString> (cid.bytes), Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

//==============================================================================
constexpr double kSampleRate = 48000.0;
constexpr int32 kMaxBlock = 512;
// Blocks of uneven sizes up to the prepared maximum, as hosts deliver them.
constexpr int32 kBlockPattern[] = { 512, 256, 97, 512, 1, 400 };

using Signal = std::vector<float>;

inline Signal noise (size_t length, uint32_t seed, float amplitude)
{
    // Our own generator, so that making test signals never moves the standard one.
    Signal s (length);
    uint32_t x = seed;
    for (auto& v : s)
    {
        x = x * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float> (x >> 8) / 16777216.0f * 2.0f - 1.0f);
    }
    return s;
}

inline size_t firstDifference (const Signal& a, const Signal& b, size_t from = 0)
{
    for (size_t i = from; i < a.size(); ++i)
        if (! (a[i] == b[i]))
            return i;
    return a.size();
}

// The host's buffers for one process call: one bus each way, 32-bit samples, `n` samples per
// channel (the call's sample count; a negative one gets buffers of no samples). All zero.
struct ProcessBuffers
{
    std::vector<Signal> in, out;
    std::vector<float*> inPointers, outPointers;
    Vst::AudioBusBuffers inBus, outBus;
    Vst::ProcessData data;

    ProcessBuffers (int32 n, int32 inChannels, int32 outChannels)
        : in (static_cast<size_t> (inChannels), Signal (static_cast<size_t> (std::max (n, 0)))),
          out (static_cast<size_t> (outChannels), Signal (static_cast<size_t> (std::max (n, 0))))
    {
        for (auto& c : in)
            inPointers.push_back (c.data());
        for (auto& c : out)
            outPointers.push_back (c.data());
        inBus.numChannels = inChannels;
        inBus.channelBuffers32 = inPointers.data();
        outBus.numChannels = outChannels;
        outBus.channelBuffers32 = outPointers.data();
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    ProcessBuffers (const ProcessBuffers&) = delete;
    ProcessBuffers& operator= (const ProcessBuffers&) = delete;
};

// A host's usual start of an initialised component: the layout, the set-up, both buses on,
// active, processing. True when every step answered success.
inline bool startProcessing (Vst::IComponent& component, Vst::IAudioProcessor& processor, double rate, int32 maxBlock,
                             Vst::SpeakerArrangement in, Vst::SpeakerArrangement out)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };
    return processor.setBusArrangements (&in, 1, &out, 1) == kResultTrue
           && processor.setupProcessing (setup) == kResultOk
           && component.activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
           && component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
           && component.setActive (true) == kResultOk
           && processor.setProcessing (true) == kResultOk;
}

struct Rendering
{
    std::vector<Signal> out;
    std::vector<int32> blocks; // the block sizes used, for the reference run
    bool ok = false;
};

// Runs one fresh component instance: the bus layout of `in` and `outChannels` (mono or stereo),
// the parameter changes in a first block, then a stop and start of processing (which restarts
// the engines and lets the mix jump to its value), then the input in uneven blocks. The standard
// generator is seeded right before the measured blocks, so a reference run can replay the same
// draws. A host that hands each bus `extraChannels` channels more than it negotiated (fewer when
// negative) feeds its extra inputs with other noise and fills its extra outputs with 1 before
// each block; the rendering holds every channel the host handed.
inline Rendering render (IPluginFactory& factory, const std::vector<Signal>& in, int32 outChannels,
                         const std::vector<std::pair<Vst::ParamID, double>>& changes, unsigned seed,
                         int32 extraChannels = 0)
{
    Rendering result;
    auto* component = createFrom<Vst::IComponent> (factory, componentId);
    if (component == nullptr)
        return result;
    auto* processor = queryFrom<Vst::IAudioProcessor> (component);

    const int32 inChannels = static_cast<int32> (in.size());
    const auto length = in[0].size();
    bool ok = processor != nullptr
              && component->initialize (nullptr) == kResultOk
              && startProcessing (*component, *processor, kSampleRate, kMaxBlock,
                                  inChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo,
                                  outChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo);

    const int32 handedIn = inChannels + extraChannels;
    const int32 handedOut = outChannels + extraChannels;
    std::vector<Signal> extraIn;
    for (int32 c = 0; c < extraChannels; ++c)
        extraIn.push_back (noise (length, 1000u + static_cast<uint32_t> (c), 0.5f));
    ProcessBuffers buffers (kMaxBlock, handedIn, handedOut);

    auto processBlock = [&] (size_t start, int32 n, Vst::IParameterChanges* parameterChanges)
    {
        for (int32 c = 0; c < handedIn; ++c)
        {
            const auto& source = c < inChannels ? in[static_cast<size_t> (c)] : extraIn[static_cast<size_t> (c - inChannels)];
            for (int32 i = 0; i < n; ++i)
                buffers.in[static_cast<size_t> (c)][static_cast<size_t> (i)] = start + static_cast<size_t> (i) < length ? source[start + static_cast<size_t> (i)] : 0.0f;
        }
        for (int32 c = outChannels; c < handedOut; ++c)
            std::fill (buffers.out[static_cast<size_t> (c)].begin(), buffers.out[static_cast<size_t> (c)].end(), 1.0f);
        buffers.data.numSamples = n;
        buffers.data.inputParameterChanges = parameterChanges;
        return processor->process (buffers.data) == kResultTrue;
    };

    if (ok)
    {
        ParameterChanges first (changes);
        ok = processBlock (0, kMaxBlock, &first);
        ok = ok && processor->setProcessing (false) == kResultOk && processor->setProcessing (true) == kResultOk;
    }

    result.out.assign (static_cast<size_t> (handedOut), Signal (length));
    std::srand (seed);
    size_t start = 0;
    for (size_t b = 0; ok && start < length; ++b)
    {
        const auto n = static_cast<int32> (std::min<size_t> (static_cast<size_t> (kBlockPattern[b % std::size (kBlockPattern)]), length - start));
        ok = processBlock (start, n, nullptr);
        for (int32 c = 0; c < handedOut; ++c)
            std::copy_n (buffers.out[static_cast<size_t> (c)].begin(), n, result.out[static_cast<size_t> (c)].begin() + static_cast<std::ptrdiff_t> (start));
        result.blocks.push_back (n);
        start += static_cast<size_t> (n);
    }

    if (processor != nullptr)
    {
        processor->setProcessing (false);
        processor->release();
    }
    component->setActive (false);
    component->terminate();
    component->release();
    result.ok = ok;
    return result;
}

// The engine's own code, fed the same draws: what the module's wet path must be in Gate mode
// at Mix 100 % with the default Size, Repeats and Envelope. A mono input (one output channel)
// runs the left engine alone, as the processor does.
inline std::vector<Signal> referenceWet (const std::vector<Signal>& in, const std::vector<int32>& blocks,
                                         int32 direction, bool link, unsigned seed)
{
    const float size = (150.0f - 30.0f) / 570.0f;
    const float repeats = (15.0f - 5.0f) / 45.0f;
    const float probability = 100.0f * 0.01f;
    const float envelope = 5.0f * 0.01f;
    const bool mono = in.size() == 1;
    Repeater left, right;
    left.prepare (static_cast<float> (kSampleRate));
    right.prepare (static_cast<float> (kSampleRate));
    std::vector<Signal> wet (in.size(), Signal (in[0].size()));
    std::vector<float> gain (kMaxBlock);
    std::srand (seed);
    size_t start = 0;
    for (const auto n : blocks)
    {
        const float* inL = in[0].data() + start;
        float* outL = wet[0].data() + start;
        if (mono)
        {
            left.processBlock (inL, nullptr, size, envelope, repeats, direction, probability, outL, nullptr, gain.data(), n);
        }
        else
        {
            const float* inR = in[1].data() + start;
            float* outR = wet[1].data() + start;
            if (link)
            {
                left.processBlock (inL, inR, size, envelope, repeats, direction, probability, outL, outR, gain.data(), n);
            }
            else
            {
                left.processBlock (inL, nullptr, size, envelope, repeats, direction, probability, outL, nullptr, gain.data(), n);
                right.processBlock (inR, nullptr, size, envelope, repeats, direction, probability, outR, nullptr, gain.data(), n);
            }
        }
        start += static_cast<size_t> (n);
    }
    return wet;
}
} // namespace tovel::host
