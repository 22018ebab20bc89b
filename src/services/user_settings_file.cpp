#include "services/user_settings_file.h"

#include "base/bounded_xml.h"
#include "base/utf8_text.h"
#include "services/global_preferences_file.h"

namespace UserSettingsFile
{
namespace
{
// JUCE saves each value as an element when it parses as XML: it must parse safely, and read back.
bool isSafeValue (const juce::String& value)
{
    if (! BoundedXml::isSafeForXmlParser (value))
        return false;
    const auto element = BoundedXml::parse (value);
    return element == nullptr || ! BoundedXml::hasElementAfterText (*element);
}
} // namespace

bool isSafeToLoad (const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (size > GlobalPreferencesFile::maxFileBytes)
        return false;

    // JUCE parses the bytes themselves (after a UTF-8 byte order mark): they must be valid as they are.
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        bytes += 3, size -= 3;
    if (! isWellFormedUtf8 (bytes, size))
        return false;

    juce::PropertySet values (false);
    if (! GlobalPreferencesFile::mergeInto (bytes, size, values))
        return false;
    for (const auto& value : values.getAllProperties().getAllValues())
        if (! isSafeValue (value))
            return false;
    return true;
}

juce::String Check::describe (const juce::File& file) const
{
    switch (outcome)
    {
        case Outcome::setAside:
            return "The settings file " + file.getFullPathName() + " could not be read safely: it was moved to "
                + setAsideAs.getFullPathName() + " and the defaults are used";
        case Outcome::couldNotMove:
            return "The settings file " + file.getFullPathName()
                + " could not be read safely and could not be moved: the defaults are used and nothing is saved";
        case Outcome::fine:
            break;
    }
    return {};
}

Check setAsideIfUnsafe (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    // A file too large to be read here is unsafe by its size alone.
    const auto bytes = GlobalPreferencesFile::readCapped (file);
    if (bytes.has_value() && isSafeToLoad (bytes->getData(), bytes->getSize()))
        return {};

    auto target = file.getSiblingFile (file.getFileName() + ".unreadable");
    for (int n = 2; target.exists(); ++n)
        target = file.getSiblingFile (file.getFileName() + ".unreadable-" + juce::String (n));
    if (file.moveFileTo (target))
        return { Check::Outcome::setAside, target };
    return { Check::Outcome::couldNotMove, {} };
}

juce::PropertiesFile::Options withoutFile (juce::PropertiesFile::Options options)
{
    // A folder that is never created: nothing to load, and saving (switched off) never makes it.
    options.folderName = options.getDefaultFile().getParentDirectory().getChildFile ("settings not opened").getFullPathName();
    options.doNotSave = true;
    return options;
}

juce::PropertiesFile::Options writingThroughLink (juce::PropertiesFile::Options options)
{
    const auto file = options.getDefaultFile();
    const auto written = GlobalPreferencesFile::writtenFileOf (file);
    if (written == file)
        return options;

    // JUCE names the file "<applicationName>.<filenameSuffix>" in the folder, which can name any
    // file whose name has an extension and something before it.
    const auto name = written.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = name.substring (0, dot);
    if (dot <= 0 || stem != juce::File::createLegalFileName (stem))
        return options;
    auto throughLink = options;
    throughLink.folderName = written.getParentDirectory().getFullPathName();
    throughLink.applicationName = stem;
    throughLink.filenameSuffix = name.substring (dot + 1);
    return throughLink.getDefaultFile() == written ? throughLink : options;
}
} // namespace UserSettingsFile
