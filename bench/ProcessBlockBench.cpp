// Throughput of the audio callback at 48 kHz, for stereo Separate (two engines), stereo Link (one
// engine for both channels) and mono, with 64- and 512-sample blocks, against the floor of a plain
// copy of the same buffers measured in the same run. Prints samples per second (frames: one
// sample of every channel) and the ratio to the copy. The restart and memory cases are in
// RestartBench.cpp.
//
//   ./build/bench/tovel_bench                          (all cases)
//   ./build/bench/tovel_bench --benchmark_repetitions=5 (medians of five runs)

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "BenchSupport.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace tovel_bench;

constexpr double kRate = 48000.0;
const int kBlockSizes[] = { 64, 512 };

void processBlockBench (benchmark::State& state, Case c, int block)
{
    auto processor = makeProcessor (c, kRate, block);
    auto buffer = noise (c.monoOutput ? 1 : 2, block);
    juce::MidiBuffer midi;

    // The engine's output feeds the next block; Mix and the fades keep it bounded, and the cost
    // does not depend on the sample values.
    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}

void copyBench (benchmark::State& state, Case c, int block)
{
    const int channels = c.monoOutput ? 1 : 2;
    const auto input = noise (channels, block);
    juce::AudioBuffer<float> output (channels, block);

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            std::copy (input.getReadPointer (ch), input.getReadPointer (ch) + block, output.getWritePointer (ch));
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}

std::string benchName (const char* kind, const Case& c, int block)
{
    return std::string (kind) + "/" + c.name + "/" + std::to_string (block);
}

// The usual console output, plus the samples-per-second figures kept for the closing table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.error_occurred || run.iterations <= 0 || run.real_accumulated_time <= 0.0)
                continue;
            const auto family = run.run_name.function_name;
            if (family.rfind ("copy/", 0) != 0 && family.rfind ("processBlock/", 0) != 0)
                continue; // the restart and memory cases report their own counters
            const double rate = samplesPerIteration (run) * static_cast<double> (run.iterations) / run.real_accumulated_time;
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    medians[family] = rate;
            }
            else
            {
                sums[family] += rate;
                counts[family] += 1;
            }
        }
    }

    double rateOf (const std::string& name) const
    {
        if (auto it = medians.find (name); it != medians.end())
            return it->second;
        if (auto it = sums.find (name); it != sums.end())
            return it->second / counts.at (name);
        return 0.0;
    }

private:
    static double samplesPerIteration (const Run& run)
    {
        // The block size is the last part of the name.
        const auto& name = run.run_name.function_name;
        return std::stod (name.substr (name.rfind ('/') + 1));
    }

    std::map<std::string, double> medians, sums;
    std::map<std::string, int> counts;
};
} // namespace

int main (int argc, char** argv)
{
    registerRestartBenchmarks(); // first: it sets the allocator up for the memory case
    juce::ScopedJuceInitialiser_GUI juce; // the parameter state runs a message-thread timer

    for (const auto& c : kCases)
        for (int block : kBlockSizes)
        {
            benchmark::RegisterBenchmark (benchName ("copy", c, block).c_str(), copyBench, c, block);
            benchmark::RegisterBenchmark (benchName ("processBlock", c, block).c_str(), processBlockBench, c, block);
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\n%-22s %6s %16s %16s %12s %14s\n", "case", "block", "copy samples/s", "process samples/s",
                 "copy/process", "x real time");
    for (const auto& c : kCases)
        for (int block : kBlockSizes)
        {
            const double copy = reporter.rateOf (benchName ("copy", c, block));
            const double process = reporter.rateOf (benchName ("processBlock", c, block));
            if (copy <= 0.0 || process <= 0.0)
                continue;
            std::printf ("%-22s %6d %16.4g %16.4g %12.1f %14.0f\n", c.name, block, copy, process, copy / process,
                         process / kRate);
        }

    benchmark::Shutdown();
    return 0;
}
