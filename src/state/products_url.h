#pragma once

#include <juce_core/juce_core.h>

// Product list of the maker's update service. The host is chosen when building.
extern const juce::String productsUrl;
extern const juce::String productsUrlPrerelease;

// A version with a '-' (as in "1.2.3-beta") is a pre-release and is checked against its own list.
const juce::String& productsUrlForVersion (const juce::String& version);
