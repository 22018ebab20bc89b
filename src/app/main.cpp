#include "app/stashwell_application.h"

// JUCE's entry point macro hands argv on as const char**.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
START_JUCE_APPLICATION (StashwellApplication)
#pragma GCC diagnostic pop
