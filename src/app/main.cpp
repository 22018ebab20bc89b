#include "app/stashwell_application.h"

START_JUCE_APPLICATION (StashwellApplication)
