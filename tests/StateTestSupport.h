#pragma once

// Shared helpers of the preset, state and preference tests: host-style parameter writes, and a
// counter of change messages (the private home folder is TempHome.h's).

#include <gtest/gtest.h>

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "ProductConstants.h"
#include "TempHome.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace marrowfen::test
{
// Every parameter id in host order.
inline const std::vector<juce::String>& allParameterIds()
{
    static const std::vector<juce::String> ids { marrowfen::kParameter_Size, marrowfen::kParameter_Repeats,
                                                 marrowfen::kParameter_Probability, marrowfen::kParameter_Direction,
                                                 marrowfen::kParameter_Envelope, marrowfen::kParameter_Stereo,
                                                 marrowfen::kParameter_Mode, marrowfen::kParameter_Mix };
    return ids;
}

inline juce::RangedAudioParameter& parameter (MarrowfenTemplateAudioProcessor& p, const juce::String& id)
{
    auto* param = p.getValueTreeState().getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}

inline float value (MarrowfenTemplateAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// The value a parameter holds once it was set to a plain value: the mapping to and from the
// normalised range may move it by a rounding step, the same way for every instance.
inline float heldValue (const juce::String& id, float plain)
{
    MarrowfenTemplateAudioProcessor fresh;
    auto& param = parameter (fresh, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
    return value (fresh, id);
}

// Sets plain (unnormalised) values the way a host's automation does: from a thread that is not
// the message thread, with no message loop running afterwards.
inline void setAsHost (MarrowfenTemplateAudioProcessor& p, const std::vector<std::pair<juce::String, float>>& values)
{
    std::thread host ([&] {
        for (const auto& [id, plain] : values)
        {
            auto& param = parameter (p, id);
            param.setValueNotifyingHost (param.convertTo0to1 (plain));
        }
    });
    host.join();
}

// Non-default values for all eight parameters, each exactly representable in its range.
inline std::vector<std::pair<juce::String, float>> nonDefaultValues()
{
    using namespace marrowfen;
    return { { kParameter_Size, 300.0f }, { kParameter_Repeats, 42.0f }, { kParameter_Probability, 25.0f },
             { kParameter_Direction, 2.0f }, { kParameter_Envelope, 100.0f }, { kParameter_Stereo, 1.0f },
             { kParameter_Mode, 0.0f }, { kParameter_Mix, 50.0f } };
}

inline std::vector<float> allValues (MarrowfenTemplateAudioProcessor& p)
{
    std::vector<float> v;
    for (const auto& id : allParameterIds())
        v.push_back (value (p, id));
    return v;
}

inline std::vector<float> defaultValues()
{
    MarrowfenTemplateAudioProcessor fresh;
    return allValues (fresh);
}

// Counts the callbacks a listener (such as the preset bar) would get. Change messages are
// asynchronous; deliver() hands over what is pending without running the message loop.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    int deliver()
    {
        broadcaster.dispatchPendingMessages();
        return std::exchange (count, 0);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Records warnings instead of showing them.
struct AlertRecorder
{
    explicit AlertRecorder (marrowfen::PresetManager& pm)
    {
        pm.setAlertPresenter ([this] (const juce::MessageBoxOptions& o) { shown.push_back (o); });
    }

    std::vector<juce::MessageBoxOptions> shown;
};

// Runs work on a thread of its own and tells whether it finished before the deadline, so that a
// hang fails the test instead of stalling the run. A stuck thread is left behind with what the
// work holds, so the work must own everything it touches (capture shared pointers).
inline bool finishesWithin (std::chrono::milliseconds deadline, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread ([done, work = std::move (work)]() mutable {
        work();
        work = nullptr; // what it holds goes before the waiting thread goes on
        done->set_value();
    }).detach();
    return finished.wait_for (deadline) == std::future_status::ready;
}

// Text as a file in UTF-16 with its byte order mark.
inline juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
    out.writeByte ((char) (bigEndian ? 0xff : 0xfe));
    for (auto c : text)
        bigEndian ? out.writeShortBigEndian ((short) c) : out.writeShort ((short) c);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock bytesOf (const std::string& s)
{
    return juce::MemoryBlock (s.data(), s.size());
}

// The block a host would save.
inline juce::MemoryBlock stateOf (MarrowfenTemplateAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline bool writeText (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    return f.replaceWithText (text, false, false, nullptr);
}
} // namespace marrowfen::test
