// Runs the audio callback over a fixed stretch of audio for an instruction count under callgrind
// (bench/callgrind.sh): one layout, 48 kHz, 512-sample blocks, the default settings. Counting is
// switched on only around the steady-state blocks, after the set-up and the first block (which
// restarts the engines). Prints the number of frames processed.
//
//   tovel_instruction_driver stereo-separate|stereo-link|mono [seconds]

#include <juce_events/juce_events.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __has_include(<valgrind/callgrind.h>)
    #include <valgrind/callgrind.h>
#else
    #define CALLGRIND_TOGGLE_COLLECT
#endif

int main (int argc, char** argv)
{
    using namespace tovel_bench;
    const Case* chosen = nullptr;
    for (const auto& c : kCases)
        if (argc > 1 && std::strcmp (argv[1], c.name) == 0)
            chosen = &c;
    if (chosen == nullptr)
    {
        std::fprintf (stderr, "usage: %s stereo-separate|stereo-link|mono [seconds]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof (argv[2]) : 2.0;
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor (*chosen, rate, block);
    auto buffer = noise (chosen->monoOutput ? 1 : 2, block);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    const int blocks = static_cast<int> (seconds * rate / block);
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < blocks; ++i)
        processor->processBlock (buffer, midi);
    CALLGRIND_TOGGLE_COLLECT;

    std::printf ("%ld\n", static_cast<long> (blocks) * block);
    return 0;
}
