#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (Processor, Name)
{
    MarrowfenTemplateAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Tovel v2"));
}
