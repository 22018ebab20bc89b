/*
 * Joins values that JUCE's SystemStats reports into one string, asking for them at each call and
 * storing nothing itself.
 */
#include "app/system_description.h"

juce::String getSystemDescription()
{
    using juce::SystemStats;
    return SystemStats::getOperatingSystemName() + ", " + SystemStats::getCpuModel() + " ("
        + juce::String (SystemStats::getCpuSpeedInMegahertz()) + " MHz)," + " cpus: " + juce::String (SystemStats::getNumCpus())
        + " (phys: " + juce::String (SystemStats::getNumPhysicalCpus()) + ")";
}
