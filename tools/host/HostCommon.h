#pragma once

// Shared pieces of tovel_host, a headless VST3 host for tests and benchmarks.
//
// Output contract: stdout carries one fact per line, "key value", where the key holds no
// spaces and the value is the rest of the line (possibly empty). Diagnostics go to stderr.
// Exit codes: 0 success, 1 the plug-in could not be loaded or the work failed, 2 bad usage.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tovelhost
{
enum ExitCode
{
    exitOk = 0,
    exitFailed = 1,
    exitUsage = 2
};

// Writes "key value" to stdout; line breaks inside the value are escaped so one fact stays
// on one line.
void emit (const juce::String& key, const juce::String& value);
void emit (const juce::String& key, double value);
void emit (const juce::String& key, int value);
void emit (const juce::String& key, bool value); // "yes" / "no"

// Writes a diagnostic to stderr.
void complain (const juce::String& message);

// Options shared by the subcommands that create a plug-in instance.
struct Options
{
    juce::StringArray positional;                  // after the subcommand: bundle, files
    std::vector<std::pair<juce::String, juce::String>> textSettings;       // --set Name=Value
    std::vector<std::pair<juce::String, juce::String>> normalisedSettings; // --set-norm Name=0.5
    int blockSize = 512;
    int preparedBlockSize = 0;                     // render: the largest block promised at set-up; 0: blockSize
    bool hasSeed = false;
    unsigned int seed = 0;
    juce::String layout;                           // render: mono | monostereo | stereo
    double seconds = 1.0;                          // editor: how long the window stays open
    bool processAudio = false;                     // editor: run audio meanwhile
    juce::String prefsHome;                        // HOME for the plug-in's per-user files
    juce::String stateIn, stateOut;                // params: the host's state blob to restore / to save
};

// Parses everything after the subcommand. Returns false (after a diagnostic) on a bad option.
bool parseOptions (const juce::StringArray& args, Options& options);

// Loads the bundle through JUCE's VST3 hosting, as a host's scanner and loader do.
//
// The application owns the loaded plug-in and deletes it only once its message loop has stopped.
// JUCE's hosting serves the plug-in's file descriptors from that loop through a run loop that
// lives exactly as long as the last instance: the loop collects every ready descriptor's callback
// before calling any of them, so an instance deleted from one callback leaves the next one in the
// same round calling into a freed run loop. After the loop has stopped nothing is pending, and
// everything the plug-in posted before the quit message has been delivered.
struct LoadedPlugin
{
    std::unique_ptr<juce::VST3PluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

bool loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& loaded);

// Finds a host-visible parameter by its name.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// Applies the --set and --set-norm options (values in the parameter's own units or choice names,
// converted through the plug-in's own text-to-value) and reports each resulting value.
bool applySettings (juce::AudioProcessor& processor, const Options& options);

// The bus layouts a host can ask for, by the names the tool prints.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

juce::String describeChannelSet (const juce::AudioChannelSet& set);

// Subcommands. Each returns an exit code and leaves what it loaded in `loaded`.
int runFactory (const Options& options);
int runDescribe (const Options& options, LoadedPlugin& loaded);
int runParams (const Options& options, LoadedPlugin& loaded);
int runLayouts (const Options& options, LoadedPlugin& loaded);
int runRender (const Options& options, LoadedPlugin& loaded);

// The editor subcommand needs the message loop; it calls `finished` with its exit code and leaves
// the window open. stopEditor closes the window and stops the audio, before `loaded` goes.
void startEditor (const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished);
// The editors subcommand likewise; `loaded` receives the second instance, which stays to the end.
void startTwoEditors (const Options& options, LoadedPlugin& loaded, std::function<void (int)> finished);
void stopEditor();
} // namespace tovelhost
