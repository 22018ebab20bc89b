#pragma once

#include <juce_core/juce_core.h>

// The folder shared with the companion product: the user's application-data folder + "Norvane Ambrel".
// It holds the global preferences, the log and the crash reports.
juce::File sharedAmbrelFolder();
