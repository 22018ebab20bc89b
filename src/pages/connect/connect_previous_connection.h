#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "jobs/os_image_checks.h"

// Connects a remembered device: replaces the DEVICES node's children by one DEVICE node for the
// first available port pair of the connection, with osFile (a full path) to install when not empty.
// Every check comes before DEVICES is touched, so a stale entry leaves the connected device alone.
// Failures are error lines in the log. Message thread.
void connectPreviousConnection (juce::ValueTree connection, juce::ValueTree devices, const juce::String& osFile);
