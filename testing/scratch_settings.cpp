/*
 * Builds file options whose full folder path takes the place of the default per-user location, and
 * hands them to the settings object.
 */
#include "testing/scratch_settings.h"

namespace ferrin::testing
{
void storeSettingsIn (juce::ApplicationProperties& settings, const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = "settings";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings.setStorageParameters (options);
}
} // namespace ferrin::testing
