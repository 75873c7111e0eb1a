// tovel_host: a headless VST3 host that loads a built bundle the way a host does.
//
//   tovel_host factory  <bundle>
//   tovel_host describe <bundle>
//   tovel_host params   <bundle> [--state-in FILE] [--set Name=Value]... [--state-out FILE]
//   tovel_host layouts  <bundle>
//   tovel_host render   <bundle> <in.wav> <out.wav> [--set Name=Value]... [--set-norm Name=0..1]...
//                       [--block N] [--prepare N] [--seed S] [--layout mono|monostereo|stereo]
//   tovel_host editor   <bundle> <out.png> [--seconds T] [--process-audio] [--prefs-home DIR]
//                       [--set Name=Value]...
//   tovel_host editors  <bundle> <out-folder> [--set Name=Value]... [--prefs-home DIR]
//
// It runs as a JUCE application rather than from a plain main(): only then does JUCE install
// its X error handling, without which an editor window under Xvfb dies on the first X error.

#include "HostCommon.h"

#include <cstdlib>

namespace
{
class TovelHostApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "tovel_host"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    // Tests run many copies at once; JUCE would otherwise make the later ones defer to the first.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Work starts once the message loop runs, so that the editor's window gets its events.
        juce::MessageManager::callAsync ([this] { run (getCommandLineParameterArray()); });
    }

    // The message loop has stopped: nothing can call into the plug-in from it any more.
    void shutdown() override
    {
        tovelhost::stopEditor();
        plugin.instance.reset();
    }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { finish (tovelhost::exitFailed); }
    void suspended() override {}
    void resumed() override {}

    void unhandledException (const std::exception* e, const juce::String& file, int line) override
    {
        tovelhost::complain ("unhandled exception " + juce::String (e != nullptr ? e->what() : "")
                             + " at " + file + ":" + juce::String (line));
        std::_Exit (tovelhost::exitFailed);
    }

private:
    tovelhost::LoadedPlugin plugin;

    void finish (int code)
    {
        setApplicationReturnValue (code);
        quit();
    }

    void run (juce::StringArray args)
    {
        if (args.isEmpty())
        {
            tovelhost::complain ("usage: tovel_host factory|describe|params|layouts|render|editor|editors <bundle> ...");
            finish (tovelhost::exitUsage);
            return;
        }

        const auto command = args[0];
        args.remove (0);

        tovelhost::Options options;

        if (! tovelhost::parseOptions (args, options))
        {
            finish (tovelhost::exitUsage);
            return;
        }

        if (options.positional.isEmpty())
        {
            tovelhost::complain ("missing <bundle> after " + command);
            finish (tovelhost::exitUsage);
            return;
        }

        // The plug-in keeps its per-user files under HOME; tests point it at a folder of their own.
        if (options.prefsHome.isNotEmpty())
            setenv ("HOME", juce::File::getCurrentWorkingDirectory().getChildFile (options.prefsHome)
                               .getFullPathName().toRawUTF8(), 1);

        if (command == "editor" || command == "editors")
        {
            (command == "editor" ? tovelhost::startEditor : tovelhost::startTwoEditors) (options, plugin, [this] (int code) { finish (code); });
            return;
        }

        int code = tovelhost::exitUsage;

        if (command == "factory")
            code = tovelhost::runFactory (options);
        else if (command == "describe")
            code = tovelhost::runDescribe (options, plugin);
        else if (command == "params")
            code = tovelhost::runParams (options, plugin);
        else if (command == "layouts")
            code = tovelhost::runLayouts (options, plugin);
        else if (command == "render")
            code = tovelhost::runRender (options, plugin);
        else
            tovelhost::complain ("unknown subcommand " + command);

        finish (code);
    }
};
} // namespace

START_JUCE_APPLICATION (TovelHostApplication)
