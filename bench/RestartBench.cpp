// The moments when the engines restart, each timed next to an ordinary block of the same processor
// in the same run: the first block after construction and preparation, a block in which Stereo
// changes, and a host reset followed by a block (stereo, 64-sample blocks, 48 and 192 kHz). The
// reported time is the restart's; the counters give both in microseconds and their ratio.
//
// And the resident memory of a prepared instance after 10 s of audio at the default settings, read
// from /proc/self/statm around creating, preparing and running a few instances.
//
// registerRestartBenchmarks runs before anything else in main: it also fixes the allocator's
// threshold for large blocks (see there).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace tovel_bench
{
namespace
{
constexpr int kRestartBlock = 64;
constexpr double kRestartRates[] = { 48000.0, 192000.0 };

enum class Restart { firstBlock, stereoChange, reset };

template <typename Body>
double secondsOf (Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void restartBench (benchmark::State& state, Restart kind, double rate)
{
    const Case separate = kCases[0];
    auto buffer = noise (2, kRestartBlock);
    juce::MidiBuffer midi;
    std::unique_ptr<MarrowfenTemplateAudioProcessor> processor;
    auto block = [&] { processor->processBlock (buffer, midi); };
    if (kind != Restart::firstBlock)
        processor = makeProcessor (separate, rate, kRestartBlock);

    int stereo = 0;
    double ordinaryTotal = 0.0, restartTotal = 0.0;
    for (auto _ : state)
    {
        double restart = 0.0, ordinary = 0.0;
        if (kind == Restart::firstBlock)
        {
            processor.reset();
            processor = makeProcessor (separate, rate, kRestartBlock);
            restart = secondsOf (block);
            for (int i = 0; i < 8; ++i)
                block();
            ordinary = secondsOf (block);
        }
        else
        {
            for (int i = 0; i < 8; ++i)
                block();
            ordinary = secondsOf (block);
            if (kind == Restart::stereoChange)
            {
                stereo = 1 - stereo;
                setStereo (*processor, stereo); // the host's write, before the block
                restart = secondsOf (block);
            }
            else
            {
                restart = secondsOf ([&] { processor->reset(); block(); });
            }
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (restart);
        restartTotal += restart;
        ordinaryTotal += ordinary;
    }
    const auto n = static_cast<double> (state.iterations());
    state.counters["restart_us"] = restartTotal / n * 1.0e6;
    state.counters["ordinary_us"] = ordinaryTotal / n * 1.0e6;
    state.counters["restart/ordinary"] = restartTotal / ordinaryTotal;
}

double residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* file = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (file);
    }
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE));
}

void memoryBench (benchmark::State& state, double rate)
{
    constexpr int instances = 4;
    constexpr int block = 512;
    auto buffer = noise (2, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        const double before = residentBytes();
        std::vector<std::unique_ptr<MarrowfenTemplateAudioProcessor>> processors;
        for (int i = 0; i < instances; ++i)
            processors.push_back (makeProcessor (kCases[0], rate, block));
        for (auto& processor : processors)
            for (int done = 0; done < static_cast<int> (rate * 10.0); done += block)
                processor->processBlock (buffer, midi);
        const double after = residentBytes();
        state.counters["MB_per_instance"] = (after - before) / instances / 1.0e6;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
} // namespace

void registerRestartBenchmarks()
{
    // glibc raises its mmap threshold whenever a large block is freed (the cases free many
    // instances) and then serves later large blocks from heap pages that are already resident:
    // the memory case would show the allocator's past instead of the instances. A fixed threshold,
    // set before anything large is allocated, gives every large block fresh pages of its own and
    // returns them when it is freed.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);

    const std::pair<const char*, Restart> kinds[] = {
        { "first-block", Restart::firstBlock },
        { "stereo-change", Restart::stereoChange },
        { "reset-then-block", Restart::reset },
    };
    for (double rate : kRestartRates)
        for (const auto& [name, kind] : kinds)
        {
            const auto label = std::string ("restart/") + name + "/" + std::to_string (static_cast<int> (rate));
            benchmark::RegisterBenchmark (label.c_str(), restartBench, kind, rate)
                ->UseManualTime()
                ->Iterations (kind == Restart::firstBlock ? 40 : 200)
                ->Unit (benchmark::kMicrosecond);
        }
    for (double rate : kRestartRates)
    {
        const auto label = "memory/" + std::to_string (static_cast<int> (rate));
        benchmark::RegisterBenchmark (label.c_str(), memoryBench, rate)->Iterations (1)->Unit (benchmark::kMillisecond);
    }
}
} // namespace tovel_bench
