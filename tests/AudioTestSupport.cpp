#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include "ParameterIds.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
using RandFunction = int (*)();

// The C library's own generator, found once at start-up (not inside a counted window).
RandFunction libraryRand()
{
    static const RandFunction function = []
    {
        auto* found = reinterpret_cast<RandFunction> (dlsym (RTLD_NEXT, "rand"));
        return found != nullptr ? found : +[] { return static_cast<int> (random()); };
    }();
    return function;
}
const RandFunction libraryRandAtStart = libraryRand();

// A fixed ring, so queuing and drawing never allocate.
std::array<int, 4096> queue {};
std::atomic<int> queueHead { 0 }, queueTail { 0 };
std::atomic<int64_t> calls { 0 };
} // namespace

// Replaces the C library's rand for this program; everything in it (the engine included) calls
// this one. With nothing queued it is the library's generator, so seeding works as usual.
extern "C" int rand() noexcept
{
    calls.fetch_add (1);
    const int head = queueHead.load();
    if (head != queueTail.load())
    {
        queueHead.store (head + 1);
        return queue[static_cast<size_t> (head) % queue.size()];
    }
    return (libraryRandAtStart != nullptr ? libraryRandAtStart : libraryRand())();
}

namespace marrowfen::test
{
void queueDraws (std::initializer_list<int> values)
{
    for (int value : values)
    {
        const int tail = queueTail.load();
        queue[static_cast<size_t> (tail) % queue.size()] = value;
        queueTail.store (tail + 1);
    }
}

void clearDraws()
{
    queueHead.store (queueTail.load());
}

int queuedDrawsLeft()
{
    return queueTail.load() - queueHead.load();
}

int64_t drawCount()
{
    return calls.load();
}

float setParameter (MarrowfenTemplateAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return rawParameter (processor, id);
}

float rawParameter (MarrowfenTemplateAudioProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

void applySettings (MarrowfenTemplateAudioProcessor& processor, const Settings& settings)
{
    using namespace marrowfen;
    setParameter (processor, kParameter_Size, settings.size);
    setParameter (processor, kParameter_Repeats, settings.repeats);
    setParameter (processor, kParameter_Probability, settings.probability);
    setParameter (processor, kParameter_Direction, static_cast<float> (settings.direction));
    setParameter (processor, kParameter_Envelope, settings.envelope);
    setParameter (processor, kParameter_Stereo, static_cast<float> (settings.stereo));
    setParameter (processor, kParameter_Mode, static_cast<float> (settings.mode));
    setParameter (processor, kParameter_Mix, settings.mix);
}

void setLayout (MarrowfenTemplateAudioProcessor& processor, Layout layout)
{
    juce::AudioProcessor::BusesLayout buses;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    buses.inputBuses.add (layout == Layout::stereo ? stereo : mono);
    buses.outputBuses.add (layout == Layout::mono ? mono : stereo);
    if (! processor.setBusesLayout (buses))
        ADD_FAILURE() << "the processor refused the " << layoutName (layout) << " layout";
}

const char* layoutName (Layout layout)
{
    switch (layout)
    {
        case Layout::mono: return "mono";
        case Layout::monoToStereo: return "monostereo";
        case Layout::stereo: return "stereo";
    }
    return "?";
}
} // namespace marrowfen::test
