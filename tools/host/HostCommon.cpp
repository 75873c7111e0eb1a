/*
 * Turns command-line text into Options, loads a VST3 bundle into a LoadedPlugin, applies parameter
 * settings to an instance and prints the results. A subcommand takes parsed options, calls
 * loadPlugin, and may then pass the instance to applySettings, which looks parameters up by name.
 * Functions that can fail report the reason through complain and return false, leaving the exit
 * code to the caller. Facts go through emit, whose numeric and bool overloads all end in the
 * string one, so escaping and flushing happen in one place.
 */
#include "HostCommon.h"

#include <cstdio>
#include <cstdlib>

namespace tovelhost
{
void emit (const juce::String& key, const juce::String& value)
{
    // Backslashes are doubled first; done last, that step would also double those added for line
    // breaks. A real line break prints as \n and a literal backslash followed by n as \\n, so a
    // reader can tell them apart.
    const auto oneLine = value.replace ("\\", "\\\\").replace ("\r", "\\r").replace ("\n", "\\n");
    std::fputs ((key + " " + oneLine + "\n").toRawUTF8(), stdout);
    // Flushed line by line, so facts already emitted reach a pipe even if the plug-in later brings
    // the process down.
    std::fflush (stdout);
}

// Nine decimal places without an exponent: 0.5 prints as 0.500000000.
void emit (const juce::String& key, double value) { emit (key, juce::String (value, 9, false)); }
void emit (const juce::String& key, int value) { emit (key, juce::String (value)); }
void emit (const juce::String& key, bool value) { emit (key, juce::String (value ? "yes" : "no")); }

void complain (const juce::String& message)
{
    std::fputs (("tovel_host: " + message + "\n").toRawUTF8(), stderr);
    std::fflush (stderr);
}

namespace
{
// Splits at the first '=', so a value may contain more of them: "Gain = -6 dB" gives "Gain" and
// "-6 dB". Text without '=' or starting with it is refused, while an empty value is accepted.
bool splitSetting (const juce::String& text, std::pair<juce::String, juce::String>& out)
{
    const auto eq = text.indexOfChar ('=');

    if (eq <= 0)
        return false;

    out = { text.substring (0, eq).trim(), text.substring (eq + 1).trim() };
    return true;
}
} // namespace

// Stops at the first bad option, with whatever came earlier already stored in `options`, so the
// result is usable only after true. When --block, --layout and the like are repeated the last one
// wins; --set and --set-norm accumulate.
bool parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument by advancing the loop's own index, so the loop does not
        // see it again as an option. It is taken as it stands, even if it starts with "--".
        const auto needValue = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                complain ("option " + arg + " needs a value");
                return false;
            }

            value = args[++i];
            return true;
        };

        juce::String value;

        if (arg == "--set" || arg == "--set-norm")
        {
            std::pair<juce::String, juce::String> setting;

            if (! needValue (value))
                return false;

            if (! splitSetting (value, setting))
            {
                complain (arg + " expects Name=Value, got \"" + value + "\"");
                return false;
            }

            (arg == "--set" ? options.textSettings : options.normalisedSettings).push_back (setting);
        }
        else if (arg == "--block" || arg == "--prepare")
        {
            if (! needValue (value))
                return false;

            auto& size = arg == "--block" ? options.blockSize : options.preparedBlockSize;
            size = value.getIntValue();

            // getIntValue stops at the first non-digit, so "512x" would pass as 512; the character
            // test catches it.
            if (size <= 0 || ! value.containsOnly ("0123456789"))
            {
                complain (arg + " expects a positive whole number");
                return false;
            }
        }
        else if (arg == "--seed")
        {
            if (! needValue (value))
                return false;

            // Zero is a valid seed, so emptiness needs its own test: containsOnly is true for an
            // empty string.
            if (value.isEmpty() || ! value.containsOnly ("0123456789"))
            {
                complain ("--seed expects a whole number >= 0");
                return false;
            }

            options.hasSeed = true;
            options.seed = (unsigned int) std::strtoul (value.toRawUTF8(), nullptr, 10);
        }
        else if (arg == "--layout")
        {
            if (! needValue (value))
                return false;

            if (value != "mono" && value != "monostereo" && value != "stereo")
            {
                complain ("--layout expects mono, monostereo or stereo");
                return false;
            }

            options.layout = value;
        }
        else if (arg == "--seconds")
        {
            if (! needValue (value))
                return false;

            options.seconds = value.getDoubleValue();

            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too. 0 is accepted, 3600 is not.
            if (! (options.seconds >= 0.0 && options.seconds < 3600.0))
            {
                complain ("--seconds expects a number of seconds");
                return false;
            }
        }
        else if (arg == "--process-audio")
        {
            options.processAudio = true;
        }
        else if (arg == "--prefs-home")
        {
            if (! needValue (options.prefsHome))
                return false;
        }
        else if (arg == "--state-in" || arg == "--state-out")
        {
            if (! needValue (arg == "--state-in" ? options.stateIn : options.stateOut))
                return false;
        }
        else if (arg.startsWith ("--"))
        {
            complain ("unknown option " + arg);
            return false;
        }
        else
        {
            options.positional.add (arg);
        }
    }

    return true;
}

// Fills `loaded` step by step, so after a failure it may hold the format and descriptions but no
// instance. Only true guarantees that `instance` can be dereferenced.
bool loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& loaded)
{
    if (! bundle.exists())
    {
        complain ("no bundle at " + bundle.getFullPathName());
        return false;
    }

    loaded.format = std::make_unique<juce::VST3PluginFormat>();
    loaded.format->findAllTypesForFile (loaded.descriptions, bundle.getFullPathName());

    if (loaded.descriptions.isEmpty())
    {
        complain ("JUCE's VST3 scanner found no plug-in in " + bundle.getFullPathName());
        return false;
    }

    juce::String error;
    // Only the first plug-in in the bundle is created; further descriptions are there for
    // reporting.
    loaded.instance = loaded.format->createInstanceFromDescription (*loaded.descriptions[0], sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
    {
        complain ("could not create an instance: " + error);
        return false;
    }

    return true;
}

// The match is exact, including case, and the first of several equal names wins. Returns null if
// there is none.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

namespace
{
// Looks only at the first character after leading blanks: "-6 dB" and ".5" count as numeric, "Off"
// and an empty text do not.
bool looksNumeric (const juce::String& text)
{
    const auto first = text.trimStart()[0];
    return juce::CharacterFunctions::isDigit (first) || first == '-' || first == '+' || first == '.';
}
} // namespace

// Text settings all run before normalised ones, so for a parameter named in both, --set-norm wins
// whatever the order on the command line. The first failure ends the run without undoing earlier
// settings.
bool applySettings (juce::AudioProcessor& processor, const Options& options)
{
    const auto apply = [&] (const juce::String& name, const juce::String& given, bool normalised)
    {
        auto* parameter = findParameter (processor, name);

        if (parameter == nullptr)
        {
            complain ("the plug-in has no parameter named \"" + name + "\"");
            return false;
        }

        float value = 0.0f;

        if (normalised)
        {
            value = given.getFloatValue();

            // Text such as "abc" converts to 0, which lies within the range, so the look of the
            // text is tested as well.
            if (! looksNumeric (given) || value < 0.0f || value > 1.0f)
            {
                complain ("--set-norm " + name + " expects a value from 0 to 1");
                return false;
            }
        }
        else
        {
            value = parameter->getValueForText (given);

            // A choice name that the plug-in does not know converts to some index without
            // complaint; insist that the text comes back as given.
            if (! looksNumeric (given) && parameter->getText (value, 1024) != given)
            {
                complain ("\"" + given + "\" is not a value of " + name + " (it reads back as \""
                          + parameter->getText (value, 1024) + "\")");
                return false;
            }
        }

        parameter->setValueNotifyingHost (value);
        // Read back from the parameter rather than echoed, so the output shows what it holds after
        // the change.
        emit ("set." + name + ".normalised", (double) parameter->getValue());
        emit ("set." + name + ".text", parameter->getCurrentValueAsText());
        return true;
    };

    for (const auto& [name, value] : options.textSettings)
        if (! apply (name, value, false))
            return false;

    for (const auto& [name, value] : options.normalisedSettings)
        if (! apply (name, value, true))
            return false;

    return true;
}

// Builds exactly one bus in each direction. A disabled set still occupies its slot, so
// "disabled_to_stereo" has an input bus with no channels.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

juce::String describeChannelSet (const juce::AudioChannelSet& set)
{
    // Tested first so that a bus without channels gets a plain word; other sets read like "Stereo
    // (2 ch)".
    if (set.isDisabled())
        return "disabled";

    return set.getDescription() + " (" + juce::String (set.size()) + " ch)";
}
} // namespace tovelhost
