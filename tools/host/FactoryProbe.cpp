// `factory`: the module's raw answers, read below JUCE's scanner the way a host's own loader
// reads them: dlopen, the exported entry points, and the factory's structures as they come.

#include "HostCommon.h"

// Loads the one shared library of a bundle, takes two factories from it and emits what they
// answer. runFactory drives it: ask copies a factory's answers into a FactoryAnswers, so that
// printing, comparing and the search for the component class all work from the copy. The order is
// fixed: ModuleEntry before the first factory, every interface released before ModuleExit, dlclose
// last. Differences between the factories are only emitted; the exit code reports failure when the
// module cannot be found, loaded or entered, or gives no factory.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <cstring>

namespace tovelhost
{
namespace
{
using namespace Steinberg;

using GetFactoryProc = IPluginFactory* (PLUGIN_API*) ();
using ModuleEntryProc = bool (*) (void*);
using ModuleExitProc = bool (*) ();

// Two upper-case digits per byte in memory order, separated by spaces: the bytes 0x01, 0xAB give
// "01 AB". Without the padding, 0x01 would print as a single digit.
juce::String hexBytes (const void* data, size_t size)
{
    juce::StringArray bytes;

    for (size_t i = 0; i < size; ++i)
        bytes.add (juce::String::toHexString (static_cast<const uint8*> (data)[i]).paddedLeft ('0', 2).toUpperCase());

    return bytes.joinIntoString (" ");
}

// Takes the code's bytes from the highest down, one character each: 0x41424344 gives "ABCD".
juce::String fourChars (uint32 code)
{
    juce::String s;

    for (int shift = 24; shift >= 0; shift -= 8)
        s << (juce::juce_wchar) ((code >> shift) & 0xFF);

    return s;
}

// The factory's texts sit in fixed arrays, and one filled to its end has no closing zero, so the
// length is bounded by the capacity, in bytes here.
juce::String fixedText (const char8* text, size_t capacity)
{
    return juce::String::fromUTF8 (text, (int) strnlen (text, capacity));
}

// Same bound for UTF-16 text, but the capacity counts 16-bit units, not bytes: callers divide the
// array's size by that of one element.
juce::String fixedText (const char16* text, size_t capacity)
{
    size_t n = 0;

    while (n < capacity && text[n] != 0)
        ++n;

    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)), n);
}

// Everything one factory answers, kept so that two factories can be compared field by field.
struct FactoryAnswers
{
    tresult infoResult = kResultFalse;
    PFactoryInfo info {};
    int32 count = 0;
    // The four vectors run in parallel: entry i of each belongs to class i, because ask appends to
    // all of them in every round, even when a call fails.
    std::vector<PClassInfo2> classes;
    std::vector<tresult> classResults;
    std::vector<PClassInfoW> unicodeClasses;
    std::vector<tresult> unicodeResults;
    bool hasFactory2 = false, hasFactory3 = false;

    bool operator== (const FactoryAnswers& o) const
    {
        // Compares raw bytes, so whatever lies behind a text's closing zero counts too, not just
        // the visible text.
        const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

        if (infoResult != o.infoResult || ! same (info, o.info) || count != o.count
            || hasFactory2 != o.hasFactory2 || hasFactory3 != o.hasFactory3
            || classResults != o.classResults || unicodeResults != o.unicodeResults)
            return false;

        // Indexing the other side by this side's size holds because the result vectors were found
        // equal above, and thus equally long, and the class vectors have the same length as those.
        for (size_t i = 0; i < classes.size(); ++i)
            if (! same (classes[i], o.classes[i]) || ! same (unicodeClasses[i], o.unicodeClasses[i]))
                return false;

        return true;
    }
};

// Reads everything through the plain factory and, where it offers them, its two extended
// interfaces. An interface the factory refuses leaves its flag false, its results at
// kNotImplemented and its class records zeroed.
FactoryAnswers ask (IPluginFactory& factory)
{
    FactoryAnswers a;
    a.infoResult = factory.getFactoryInfo (&a.info);
    a.count = factory.countClasses();

    // Null until queryInterface fills them in; a successful query adds a reference, which the
    // releases at the end give back. Skipping those would also raise the counts that
    // currentReferences reads later.
    IPluginFactory2* factory2 = nullptr;
    IPluginFactory3* factory3 = nullptr;
    a.hasFactory2 = factory.queryInterface (IPluginFactory2::iid, (void**) &factory2) == kResultOk && factory2 != nullptr;
    a.hasFactory3 = factory.queryInterface (IPluginFactory3::iid, (void**) &factory3) == kResultOk && factory3 != nullptr;

    // A negative count is kept in the answers as it came but read as no classes here.
    for (int32 i = 0; i < juce::jmax (0, a.count); ++i)
    {
        // Zeroed first, so that bytes a plug-in leaves alone compare equal.
        PClassInfo2 info2;
        PClassInfoW infoW;
        std::memset (static_cast<void*> (&info2), 0, sizeof (info2));
        std::memset (static_cast<void*> (&infoW), 0, sizeof (infoW));
        a.classResults.push_back (a.hasFactory2 ? factory2->getClassInfo2 (i, &info2) : kNotImplemented);
        a.unicodeResults.push_back (a.hasFactory3 ? factory3->getClassInfoUnicode (i, &infoW) : kNotImplemented);
        a.classes.push_back (info2);
        a.unicodeClasses.push_back (infoW);
    }

    if (factory2 != nullptr)
        factory2->release();

    if (factory3 != nullptr)
        factory3->release();

    return a;
}

// Whether the UTF-16 description carries the same texts and numbers as the plain one.
bool unicodeMatches (const PClassInfo2& c, const PClassInfoW& w)
{
    // The class id is compared as bytes and the texts after conversion to strings. Category and
    // subcategories are 8-bit text in both structures, so only the other fields need their
    // capacity in 16-bit units.
    return std::memcmp (c.cid, w.cid, sizeof (TUID)) == 0
        && c.cardinality == w.cardinality
        && c.classFlags == w.classFlags
        && fixedText (c.category, sizeof (c.category)) == fixedText (w.category, sizeof (w.category))
        && fixedText (c.name, sizeof (c.name)) == fixedText (w.name, sizeof (w.name) / sizeof (w.name[0]))
        && fixedText (c.subCategories, sizeof (c.subCategories)) == fixedText (w.subCategories, sizeof (w.subCategories))
        && fixedText (c.vendor, sizeof (c.vendor)) == fixedText (w.vendor, sizeof (w.vendor) / sizeof (w.vendor[0]))
        && fixedText (c.version, sizeof (c.version)) == fixedText (w.version, sizeof (w.version) / sizeof (w.version[0]))
        && fixedText (c.sdkVersion, sizeof (c.sdkVersion)) == fixedText (w.sdkVersion, sizeof (w.sdkVersion) / sizeof (w.sdkVersion[0]));
}

// The reference count a factory holds now, read as a host can: take one more and give it back.
uint32 currentReferences (IPluginFactory& factory)
{
    // addRef returns the count including the new reference, hence the minus one: a factory held
    // twice answers 3 and is reported as 2.
    const auto withOurs = factory.addRef();
    factory.release();
    return withOurs - 1;
}

void emitAnswers (const FactoryAnswers& a)
{
    emit ("factory.info_result", (int) a.infoResult);
    emit ("factory.vendor", fixedText (a.info.vendor, sizeof (a.info.vendor)));
    emit ("factory.url", fixedText (a.info.url, sizeof (a.info.url)));
    emit ("factory.email", fixedText (a.info.email, sizeof (a.info.email)));
    emit ("factory.flags", (int) a.info.flags);
    // The same bit is contained in the flags number above; it gets a key of its own so that a
    // reader need not decode it.
    emit ("factory.unicode_flag", (a.info.flags & PFactoryInfo::kUnicode) != 0);
    emit ("factory.has_factory2", a.hasFactory2);
    emit ("factory.has_factory3", a.hasFactory3);
    emit ("factory.class_count", (int) a.count);

    for (size_t i = 0; i < a.classes.size(); ++i)
    {
        const auto& c = a.classes[i];
        // Keys carry the class's index, as in "class.0.name".
        const juce::String p = "class." + juce::String ((int) i) + ".";
        emit (p + "result", (int) a.classResults[i]);
        emit (p + "category", fixedText (c.category, sizeof (c.category)));
        emit (p + "name", fixedText (c.name, sizeof (c.name)));
        emit (p + "subcategories", fixedText (c.subCategories, sizeof (c.subCategories)));
        emit (p + "vendor", fixedText (c.vendor, sizeof (c.vendor)));
        emit (p + "version", fixedText (c.version, sizeof (c.version)));
        emit (p + "sdk_version", fixedText (c.sdkVersion, sizeof (c.sdkVersion)));
        emit (p + "cardinality", (int) c.cardinality);
        emit (p + "class_flags", (int) c.classFlags);
        emit (p + "cid", hexBytes (c.cid, sizeof (TUID)));
        // The result is tested first, so a description that could not be read counts as no match
        // rather than being compared as zeroes.
        emit (p + "unicode_matches", a.unicodeResults[i] == kResultOk && unicodeMatches (c, a.unicodeClasses[i]));
    }
}

// Finds the class of the given category, or -1.
int findClass (const FactoryAnswers& a, const char* category)
{
    // The first match in the factory's order wins. Records that were never filled have an empty
    // category and so are not found under a real one.
    for (size_t i = 0; i < a.classes.size(); ++i)
        if (fixedText (a.classes[i].category, sizeof (a.classes[i].category)) == category)
            return (int) i;

    return -1;
}

// JUCE's wrapper declares the interface id of the object in which it holds the processor
// (JuceAudioProcessor) as DECLARE_CLASS_IID (JuceAudioProcessor, 0x0101ABAB, 0xABCDEF01,
// manufacturer code, plug-in code), laid out by the SDK's INLINE_UID for this platform. The two
// codes are words 3 and 4 of the component's class id, which uses the same scheme.
void probePrivateInterface (IPluginFactory& factory, const FactoryAnswers& a)
{
    // Categories come from the IPluginFactory2 records, so a factory without that interface ends
    // here as "no component class".
    const int component = findClass (a, kVstAudioEffectClass);

    if (component < 0)
    {
        emit ("private_iid", juce::String ("no component class"));
        return;
    }

    uint32 w1 = 0, w2 = 0, manufacturer = 0, plugin = 0;
    // Splits the 16 bytes into four 32-bit words; only the last two are used, the first two being
    // replaced by the fixed ones below.
    FUID::fromTUID (a.classes[(size_t) component].cid).to4Int (w1, w2, manufacturer, plugin);

    const TUID privateIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, manufacturer, plugin);
    emit ("module.manufacturer_code", fourChars (manufacturer));
    emit ("module.plugin_code", fourChars (plugin));
    emit ("private_iid", hexBytes (privateIid, sizeof (TUID)));

    // Ask a real component for it: JUCE's component answers with its processor holder.
    Vst::IComponent* instance = nullptr;

    if (factory.createInstance (a.classes[(size_t) component].cid, Vst::IComponent::iid, (void**) &instance) != kResultOk
        || instance == nullptr)
    {
        emit ("private_iid.query", juce::String ("no component instance"));
        return;
    }

    FUnknown* holder = nullptr;
    // A refusal is a result to emit, not an error. A holder that is returned carries a reference
    // and is released before the component it came from.
    const auto result = instance->queryInterface (privateIid, (void**) &holder);
    emit ("private_iid.query", juce::String (result == kResultOk && holder != nullptr ? "ok" : "refused"));

    if (holder != nullptr)
        holder->release();

    instance->release();
}
} // namespace

int runFactory (const Options& options)
{
    if (options.positional.size() != 1)
    {
        complain ("usage: tovel_host factory <bundle>");
        return exitUsage;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[0]);
    // Looks in that folder only, not below it. Anything but exactly one library is refused, since
    // there would be no telling which one to probe.
    const auto binaries = bundle.getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");

    if (binaries.size() != 1)
    {
        complain ("expected one .so in " + bundle.getChildFile ("Contents/x86_64-linux").getFullPathName()
                  + ", found " + juce::String (binaries.size()));
        return exitFailed;
    }

    const auto library = binaries[0];
    emit ("module.path", library.getFullPathName());

    // RTLD_NOW resolves the undefined functions at once, so a missing one fails here with a
    // message instead of at a later call; RTLD_LOCAL keeps the module's symbols out of the lookup
    // for libraries loaded afterwards.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        complain ("dlopen failed: " + juce::String::fromUTF8 (dlerror()));
        return exitFailed;
    }

    // Only reports which names are exported. The first three are required below; the absence of
    // the last does not stop the probe.
    for (auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit", "juce_gtkWebkitMain" })
        emit (juce::String ("export.") + name, dlsym (handle, name) != nullptr);

    auto getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));
    auto moduleEntry = reinterpret_cast<ModuleEntryProc> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ModuleExitProc> (dlsym (handle, "ModuleExit"));

    if (getFactory == nullptr || moduleEntry == nullptr || moduleExit == nullptr)
    {
        complain ("the module lacks a VST3 entry point");
        dlclose (handle);
        return exitFailed;
    }

    // The module gets its own dlopen handle. When it declines, it is unloaded without a call to
    // ModuleExit, as it was never entered.
    const bool entered = moduleEntry (handle);
    emit ("module.entry", entered);

    if (! entered)
    {
        dlclose (handle);
        return exitFailed;
    }

    int code = exitOk;
    // Each call hands out a reference, so each pointer is released once below, even if both point
    // to the same object; that object's count would then include both.
    IPluginFactory* first = getFactory();
    IPluginFactory* second = getFactory();

    if (first == nullptr || second == nullptr)
    {
        complain ("GetPluginFactory returned no factory");
        code = exitFailed;
    }
    else
    {
        // Both are asked before anything is created from the first, so the comparison sees them in
        // like condition.
        const auto answers = ask (*first);
        const auto answers2 = ask (*second);
        emitAnswers (answers);

        emit ("factories.distinct", first != second);
        emit ("factories.same_answers", answers == answers2);
        emit ("factories.first_refcount", (int) currentReferences (*first));
        emit ("factories.second_refcount", (int) currentReferences (*second));

        probePrivateInterface (*first, answers);
    }

    // Also reached when just one of the two calls gave a factory, hence the separate checks. Both
    // must go before ModuleExit, and their code is unmapped once dlclose drops the last handle.
    if (second != nullptr)
        second->release();

    if (first != nullptr)
        first->release();

    emit ("module.exit", moduleExit());
    dlclose (handle);
    return code;
}
} // namespace tovelhost
