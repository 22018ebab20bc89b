/*
 * Maintains the tree of remembered connections, in which each entry holds a device's properties
 * and, as children, the input and output identifier pairs it was reached through. Lookups and
 * merging compare pairs by both identifiers, so one entry can gather several port pairs without
 * repeats. Entries that share a known guid are folded into the earliest one. Parsing a stored tree
 * checks the nesting depth before the text goes to the XML parser.
 */
#include "pages/connect/previous_connection_trees.h"

#include "base/bounded_xml.h"
#include "base/thread_checks.h"
#include "state/identifiers.h"
#include "state/tree_properties.h"

namespace PreviousConnections
{
namespace
{
// The depth of element nesting in XML text, or -1 when it goes beyond maxDepth. The PREVIOUS tree
// is three levels deep; the XML parser recurses per level and an unbounded text could exhaust the
// stack.
bool nestsWithin (const juce::String& xml, int maxDepth)
{
    // Start tags count up and end tags count down, without building any element, and the answer is
    // false as soon as the count passes maxDepth. For <a><b/></a> the count peaks at 1, since a
    // self-closing tag adds no level.
    int depth = 0;
    auto p = xml.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p++ != '<')
            continue;
        const auto next = *p;
        if (next == '/')
        {
            --depth;
            continue;
        }
        if (next == '?' || next == '!')
            continue;
        // An element's start tag: find its end, skipping quoted attribute values.
        juce::juce_wchar quote = 0, previous = 0;
        // A '>' inside quotes belongs to the value, as in <a t="x>y">, so only an unquoted one
        // ends the tag.
        while (! p.isEmpty())
        {
            const auto c = *p++;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            previous = c;
        }
        // previous holds the character just before the closing '>'; a slash there marks a
        // self-closing tag, and the short circuit then leaves depth unchanged.
        if (previous != '/' && ++depth > maxDepth)
            return false;
    }
    return true;
}
} // namespace

bool pairsMatch (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Both directions must agree: the same input with another output is a different pair. Port
    // names play no part.
    return propertyText (a, IDs::midiInputIdentifier) == propertyText (b, IDs::midiInputIdentifier)
        && propertyText (a, IDs::midiOutputIdentifier) == propertyText (b, IDs::midiOutputIdentifier);
}

bool connectionHasPair (const juce::ValueTree& connection, const juce::ValueTree& pair)
{
    for (const auto& child : connection)
        if (pairsMatch (child, pair))
            return true;
    return false;
}

juce::ValueTree makePair (const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    juce::ValueTree pair (IDs::PAIR);
    pair.setProperty (IDs::midiInputIdentifier, inputIdentifier, nullptr);
    pair.setProperty (IDs::midiOutputIdentifier, outputIdentifier, nullptr);
    return pair;
}

juce::ValueTree findConnection (const juce::ValueTree& previous, const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    // The identifiers are wrapped in a temporary pair so the comparison is the one used elsewhere.
    // The first matching entry wins, and an invalid tree means none was found.
    const auto pair = makePair (inputIdentifier, outputIdentifier);
    for (const auto& connection : previous)
        if (connectionHasPair (connection, pair))
            return connection;
    return {};
}

// The connection is passed by value, but a ValueTree is a handle to a shared node, so the caller's
// entry is what changes.
void updateConnectionFromDevice (const juce::ValueTree& device, juce::ValueTree connection)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto guid = propertyText (device, IDs::guid, "0");
    connection.setProperty (IDs::name, propertyText (device, IDs::name), nullptr);
    connection.setProperty (IDs::osVersion, propertyText (device, IDs::osVersion), nullptr);
    connection.setProperty (IDs::midiInputName, propertyText (device, IDs::midiInputName), nullptr);
    connection.setProperty (IDs::midiOutputName, propertyText (device, IDs::midiOutputName), nullptr);
    connection.setProperty (IDs::connected, propertyFlag (device, IDs::connected), nullptr);
    connection.setProperty (IDs::productType, propertyText (device, IDs::productType, "0"), nullptr);
    // "0" stands for a guid not known, so it does not overwrite one learned earlier: an entry with
    // guid 77 keeps it when the device reports 0.
    if (guid != "0")
        connection.setProperty (IDs::guid, guid, nullptr);
    connection.setProperty ("deviceInfo", propertyFlag (device, "deviceInfo"), nullptr);

    auto pair = makePair (propertyText (device, IDs::midiInputIdentifier), propertyText (device, IDs::midiOutputIdentifier));
    // A device reached through other ports adds a second pair to its entry; a known pair is not
    // repeated.
    if (! connectionHasPair (connection, pair))
        connection.appendChild (pair, nullptr);
}

bool hasZeroGuid (const juce::ValueTree& node)
{
    return propertyText (node, IDs::guid) == "0";
}

void mergePairs (juce::ValueTree target, juce::ValueTree source)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Runs backwards because removing a child shifts the ones after it. Each pair leaves the
    // source before it is appended, as a node can have only one parent. With target {A} and source
    // {A, B}, B moves over, A is dropped and the source ends up empty.
    for (int i = source.getNumChildren(); --i >= 0;)
    {
        auto pair = source.getChild (i);
        source.removeChild (i, nullptr);
        if (! connectionHasPair (target, pair))
            target.appendChild (pair, nullptr);
    }
}

// Changes the tree as well as searching it: pairs of later entries move to the first entry with
// the same guid. The returned entries are still children of previous, now without pairs. For guids
// 5, 7, 5 the third entry is merged into the first and returned.
juce::Array<juce::ValueTree> findDuplicateConnections (const juce::ValueTree& previous)
{
    juce::Array<juce::ValueTree> chosen;
    const auto groupable = [&chosen] (const juce::ValueTree& node) {
        // Entries without a known guid are left out, otherwise unrelated devices would be merged
        // for sharing "0". Those already chosen are skipped so they do not become targets.
        return ! chosen.contains (node) && node.hasProperty (IDs::guid) && ! hasZeroGuid (node);
    };
    for (int i = 0; i < previous.getNumChildren(); ++i)
    {
        auto target = previous.getChild (i);
        if (! groupable (target))
            continue;
        for (int j = i + 1; j < previous.getNumChildren(); ++j)
        {
            auto source = previous.getChild (j);
            if (groupable (source) && propertyText (source, IDs::guid) == propertyText (target, IDs::guid))
            {
                mergePairs (target, source);
                chosen.add (source);
            }
        }
    }
    return chosen;
}

int countAvailableConnections (const juce::ValueTree& previous)
{
    int count = 0;
    for (const auto& connection : previous)
    {
        for (const auto& pair : connection)
        {
            if (pair.hasType (IDs::PAIR) && propertyFlag (pair, IDs::DeviceAvailable))
            {
                ++count;
                // Counts entries, not pairs: one with two available pairs adds 1.
                break;
            }
        }
    }
    return count;
}

int AvailableFirstComparator::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // The flag is read from the compared nodes themselves, not from their pairs. Equal flags give
    // 0, so a sort that retains the order of equivalent items leaves those entries in place.
    const auto availableA = propertyFlag (a, IDs::DeviceAvailable);
    const auto availableB = propertyFlag (b, IDs::DeviceAvailable);
    if (availableA == availableB)
        return 0;
    return availableA ? -1 : 1;
}

juce::ValueTree parseSetting (const juce::String& xmlText)
{
    // Empty text, nesting beyond 16 levels and a failed parse give the same result, an invalid
    // tree. The depth test has to come first, as it protects the recursive parser.
    if (xmlText.isEmpty() || ! nestsWithin (xmlText, 16))
        return {};
    if (auto element = BoundedXml::parse (xmlText))
        return juce::ValueTree::fromXml (*element);
    return {};
}
} // namespace PreviousConnections
