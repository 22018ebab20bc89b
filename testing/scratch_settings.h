#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ferrin::testing
{
// Points the user settings at an XML file "settings.settings" in a scratch folder of the test's own.
void storeSettingsIn (juce::ApplicationProperties& settings, const juce::File& folder);
} // namespace ferrin::testing
