// Arbitrary bytes as the user's settings file: the check made before JUCE may open it, then, for a
// file it lets through, JUCE's own reading and saving of it, and the program's reading of the XML
// values inside (saved devices, columns, remembered connections). No input may hang, and a file this
// program saved must pass its own check.
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include <juce_data_structures/juce_data_structures.h>

#include "pages/connect/previous_connection_trees.h"
#include "services/user_settings_file.h"
#include "state/identifiers.h"
#include "state/saved_settings.h"

namespace
{
juce::File scratchSettingsFile()
{
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("ferrin-fuzz-settings-" + juce::String (static_cast<int> (::getpid())) + ".settings");
    return file;
}

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.millisecondsBeforeSaving = -1; // saved when asked only
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

juce::StringPairArray valuesOf (const juce::File& file)
{
    juce::PropertiesFile properties (file, options());
    return properties.getAllProperties();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! UserSettingsFile::isSafeToLoad (data, size))
        return 0;

    const auto file = scratchSettingsFile();
    if (! file.replaceWithData (data, size))
        return 0;

    // What the application does with it: JUCE loads it, the program reads its XML values, JUCE saves
    // it (parsing every value as XML once more).
    {
        juce::PropertiesFile properties (file, options());
        juce::ValueTree devices (IDs::DEVICES), columns (IDs::COLUMNS);
        columns.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
        columns.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
        restoreSavedDevice (devices, properties, { "in" }, { "out" });
        restoreSavedColumns (columns, properties);
        (void) PreviousConnections::parseSetting (properties.getValue ("PREVIOUSCONNECTIONS"));
        properties.setNeedsToBeSaved (true);
        if (! properties.save())
            return 0;
    }

    // What it saved it reads again, and saving that changes nothing more.
    juce::MemoryBlock saved;
    if (! file.loadFileAsData (saved) || ! UserSettingsFile::isSafeToLoad (saved.getData(), saved.getSize()))
        __builtin_trap();
    const auto once = valuesOf (file);
    {
        juce::PropertiesFile properties (file, options());
        properties.setNeedsToBeSaved (true);
        properties.save();
    }
    if (valuesOf (file) != once)
        __builtin_trap();
    return 0;
}
