#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The remembered connections: a PREVIOUS tree of CONNECTION nodes (one per physical device, grouped
// by its guid), each with the PAIR nodes (MIDI input and output identifiers) it was reached through.
// Property names are the state tree's (identifiers.h). Message thread only, no undo.
namespace PreviousConnections
{
inline const juce::Identifier PREVIOUS { "PREVIOUS" };
inline const juce::Identifier CONNECTION { "CONNECTION" };
// The user setting that keeps the PREVIOUS tree as XML text between runs.
inline constexpr const char* settingName = "PREVIOUSCONNECTIONS";

// Both identifiers equal as texts (exact, case-sensitive).
bool pairsMatch (const juce::ValueTree& a, const juce::ValueTree& b);
bool connectionHasPair (const juce::ValueTree& connection, const juce::ValueTree& pair);
juce::ValueTree makePair (const juce::String& inputIdentifier, const juce::String& outputIdentifier);

// The first connection that has the pair, or an invalid tree.
juce::ValueTree findConnection (const juce::ValueTree& previous, const juce::String& inputIdentifier, const juce::String& outputIdentifier);

// Copies the device's name, OS version, port names, connection state, product type, guid (unless
// unknown) and "deviceInfo" flag into the connection, and adds the device's pair when missing.
void updateConnectionFromDevice (const juce::ValueTree& device, juce::ValueTree connection);

// A guid of "0" means unknown.
bool hasZeroGuid (const juce::ValueTree& node);

// Merges every later connection of the same known guid into the first one (its missing pairs, last
// pair first) and returns the merged-away ones, which the caller removes.
juce::Array<juce::ValueTree> findDuplicateConnections (const juce::ValueTree& previous);
void mergePairs (juce::ValueTree target, juce::ValueTree source);

// Connections with at least one pair marked available.
int countAvailableConnections (const juce::ValueTree& previous);

// Sorts available connections ahead of the others (with a stable sort, the order is otherwise kept).
struct AvailableFirstComparator
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b);
};

// The PREVIOUS tree kept in the setting's text, or an invalid tree for text that is no such XML (or
// that nests deeper than the tree ever does).
juce::ValueTree parseSetting (const juce::String& xmlText);
} // namespace PreviousConnections
