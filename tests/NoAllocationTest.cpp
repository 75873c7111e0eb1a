// The audio path must not touch the heap: a host's audio thread may not wait for the allocator.
// This file replaces the global operator new/delete of the test program with versions that forward
// to malloc/free and, only inside an AllocationWindow on the thread that opened it, count each
// allocation (and can refuse them, for the out-of-memory tests elsewhere).

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ParameterIds.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
thread_local bool windowOpenHere = false;
std::atomic<int64_t> allocationsInWindow { 0 };
std::atomic<int64_t> failFromAllocation { -1 };

// Counts an allocation if a window is open on this thread; false when it must fail.
bool admitAllocation()
{
    if (! windowOpenHere)
        return true;
    const int64_t number = allocationsInWindow.fetch_add (1);
    const int64_t failFrom = failFromAllocation.load();
    return failFrom < 0 || number < failFrom;
}

void* allocate (std::size_t size) noexcept
{
    if (! admitAllocation())
        return nullptr;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    if (! admitAllocation())
        return nullptr;
    void* block = nullptr;
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    return posix_memalign (&block, align, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void* orThrow (void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
} // namespace

void* operator new (std::size_t size) { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return orThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* block) noexcept { std::free (block); }
void operator delete[] (void* block) noexcept { std::free (block); }
void operator delete (void* block, std::size_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept { std::free (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { std::free (block); }
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free (block); }

namespace marrowfen::test
{
AllocationWindow::AllocationWindow (int failFrom)
{
    allocationsInWindow.store (0);
    failFromAllocation.store (failFrom);
    windowOpenHere = true;
}

AllocationWindow::~AllocationWindow()
{
    windowOpenHere = false;
    failFromAllocation.store (-1);
}

int64_t AllocationWindow::count() const
{
    return allocationsInWindow.load();
}
} // namespace marrowfen::test

using namespace marrowfen::test;
using namespace marrowfen;

namespace
{
// Runs the same calls through a window and returns how many allocations it saw.
template <typename Body>
int64_t allocationsDuring (Body&& body)
{
    AllocationWindow window;
    body();
    return window.count();
}

struct Fixed
{
    std::vector<float> values;
};
} // namespace

// Without this the zero below would prove nothing.
TEST (NoAllocation, TheWindowSeesEveryFormOfNew)
{
    EXPECT_EQ (allocationsDuring ([] { delete new int (1); }), 1);
    EXPECT_EQ (allocationsDuring ([] { delete[] new float[16]; }), 1);
    EXPECT_EQ (allocationsDuring ([] { delete[] new (std::nothrow) float[16]; }), 1);
    EXPECT_EQ (allocationsDuring ([] { Fixed f { std::vector<float> (8) }; }), 1);
    EXPECT_EQ (allocationsDuring ([] { juce::String text ("a text that does not fit in place"); }), 1);
    EXPECT_EQ (allocationsDuring ([] {}), 0);

    float* first = nullptr;
    float* second = nullptr;
    bool threw = false;
    {
        AllocationWindow refusing (1);
        first = new (std::nothrow) float[4];
        second = new (std::nothrow) float[4];
        try
        {
            delete new int (2);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
    }
    EXPECT_NE (first, nullptr);
    EXPECT_EQ (second, nullptr);
    EXPECT_TRUE (threw);
    delete[] first;
}

// Every choice value, each continuous parameter at its minimum, default and maximum, on all three
// layouts, with blocks of 0 samples, shorter than, equal to and longer than the prepared size, and
// the Stereo changes that restart the engines between combinations: not one allocation.
TEST (NoAllocation, ProcessBlockNeverAllocatesInAnyCombination)
{
    constexpr int prepared = 64;
    const float sizes[] = { 30.0f, 150.0f, 600.0f };
    const float repeatCounts[] = { 5.0f, 15.0f, 50.0f };
    const float probabilities[] = { 0.0f, 100.0f, 50.0f };
    const float envelopes[] = { 1.0f, 5.0f, 300.0f };
    const float mixes[] = { 0.0f, 100.0f, 50.0f };
    const int blockSizes[] = { prepared, 0, 17, prepared * 3 + 5 };

    std::srand (20240611u);

    for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
    {
        MarrowfenTemplateAudioProcessor processor;
        setLayout (processor, layout);
        processor.prepareToPlay (48000.0, prepared);
        processor.reset();

        juce::AudioBuffer<float> buffer (2, prepared * 3 + 5);
        juce::MidiBuffer midi;
        juce::Random noise (7);
        int combinations = 0;
        int64_t allocations = 0;
        int blockIndex = 0;

        for (float size : sizes)
        for (float repeats : repeatCounts)
        for (float probability : probabilities)
        for (int direction = 0; direction < 3; ++direction)
        for (float envelope : envelopes)
        for (int stereo = 0; stereo < 2; ++stereo)
        for (int mode = 0; mode < 2; ++mode)
        for (float mix : mixes)
        {
            // Setting parameters is the host's business and happens outside the audio callback.
            applySettings (processor, { size, repeats, probability, direction, envelope, stereo, mode, mix });

            for (int repeat = 0; repeat < 2; ++repeat)
            {
                const int n = blockSizes[blockIndex++ % 4];
                buffer.setSize (2, n, false, false, true);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (channel, i, noise.nextFloat() * 2.0f - 1.0f);

                AllocationWindow window;
                processor.processBlock (buffer, midi);
                allocations += window.count();
            }
            ++combinations;
        }

        EXPECT_EQ (combinations, 3 * 3 * 3 * 3 * 3 * 2 * 2 * 3);
        EXPECT_EQ (allocations, 0) << "layout " << layoutName (layout);
    }
}

// reset is called by hosts when processing stops, possibly from the audio thread.
TEST (NoAllocation, ResetNeverAllocates)
{
    MarrowfenTemplateAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (allocationsDuring ([&] { processor.reset(); }), 0);
}

// The moments that restart the engines: the first block after construction (the Stereo choice is
// compared with "none yet"), a block in which Stereo changes, and a host reset between blocks,
// also followed by an empty block, at a common and a high rate.
TEST (NoAllocation, RestartsNeverAllocate)
{
    constexpr int prepared = 64;
    std::srand (99u);
    for (double rate : { 48000.0, 192000.0 })
        for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
        {
            SCOPED_TRACE (testing::Message() << layoutName (layout) << " at " << rate << " Hz");
            MarrowfenTemplateAudioProcessor processor;
            setLayout (processor, layout);
            processor.prepareToPlay (rate, prepared);

            juce::AudioBuffer<float> buffer (2, prepared);
            juce::MidiBuffer midi;
            juce::Random noise (3);
            auto block = [&] (int n)
            {
                buffer.setSize (2, n, false, false, true);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (channel, i, noise.nextFloat() * 2.0f - 1.0f);
                AllocationWindow window;
                processor.processBlock (buffer, midi);
                return window.count();
            };

            EXPECT_EQ (block (prepared), 0) << "first block";
            for (int stereo : { 1, 0, 1 })
            {
                EXPECT_EQ (block (prepared), 0);
                setParameter (processor, kParameter_Stereo, static_cast<float> (stereo));
                EXPECT_EQ (block (prepared), 0) << "Stereo change to " << stereo;
                EXPECT_EQ (allocationsDuring ([&] { processor.reset(); }), 0);
                EXPECT_EQ (block (prepared), 0) << "block after reset";
                EXPECT_EQ (allocationsDuring ([&] { processor.reset(); }), 0);
                EXPECT_EQ (block (0), 0) << "empty block after reset";
                EXPECT_EQ (block (17), 0);
            }
        }
}
