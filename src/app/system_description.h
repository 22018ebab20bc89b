#pragma once

#include <juce_core/juce_core.h>

// One line for the log: "<operating system>, <processor model> (<MHz> MHz), cpus: <logical> (phys: <physical>)".
juce::String getSystemDescription();
