#pragma once

// Helpers shared by the engine, audio-path and allocation tests: exact control over the draws of
// the standard generator, a window that counts (and can refuse) heap allocations on the calling
// thread, and parameter access on a processor.

#include <initializer_list>
#include <cstdint>

#include "PluginProcessor.h"
#include "ReferenceFormulas.h"

namespace marrowfen::test
{
// --- Draws -------------------------------------------------------------------------------------
// The test program supplies its own `rand`: while values are queued it returns them in order,
// otherwise it returns what the C library's generator returns (so std::srand seeds it as usual).
// Queued values let a test put exactly 0 or RAND_MAX in front of the engine, which no seed gives.
void queueDraws (std::initializer_list<int> values);
void clearDraws();
int queuedDrawsLeft();
int64_t drawCount(); // every call of rand, queued or not, since the program started

// The value an engine computes from one result of rand.
inline float drawValue (int randResult)
{
    return static_cast<float> (randResult) / static_cast<float> (RAND_MAX);
}

// The engine's formulas, for expected values (ReferenceFormulas.h).
using reference::fadeWindow;
using reference::fadeLength;
using reference::gainCoefficient;
using reference::mixCoefficient;
using reference::passCount;
using reference::sliceSeconds;

// --- Heap allocations ---------------------------------------------------------------------------
// While an AllocationWindow lives, every global operator new (all forms) on the thread that opened
// it is counted. With failFrom >= 0 the allocation number failFrom and all later ones fail
// (nullptr for nothrow forms, std::bad_alloc otherwise). Windows do not nest.
class AllocationWindow
{
public:
    explicit AllocationWindow (int failFrom = -1);
    ~AllocationWindow();
    AllocationWindow (const AllocationWindow&) = delete;
    AllocationWindow& operator= (const AllocationWindow&) = delete;

    int64_t count() const;
};

// --- Parameters ---------------------------------------------------------------------------------
// Sets a parameter as a host does (normalised, through the parameter object) and returns the raw
// value the audio path will read.
float setParameter (MarrowfenTemplateAudioProcessor& processor, const juce::String& id, float value);
float rawParameter (MarrowfenTemplateAudioProcessor& processor, const juce::String& id);

struct Settings
{
    float size = 150.0f, repeats = 15.0f, probability = 100.0f;
    int direction = 0;
    float envelope = 5.0f;
    int stereo = 0, mode = 1;
    float mix = 100.0f;
};
void applySettings (MarrowfenTemplateAudioProcessor& processor, const Settings& settings);

// Bus layouts the processor accepts.
enum class Layout { mono, monoToStereo, stereo };
void setLayout (MarrowfenTemplateAudioProcessor& processor, Layout layout);
const char* layoutName (Layout layout);
} // namespace marrowfen::test
