/*
 * Turns drag text into a tree within fixed limits and words the messages shown around a drop. The
 * refusal reason is worked out afresh from the text, not remembered from the failed parse, so both
 * routines must go by the same byte limit.
 */
#include "jobs/drag_text.h"

#include <limits>

#include "base/bounded_xml.h"
#include "base/log.h"
#include "base/utf8_text.h"

namespace
{
// The middle limit is left at the largest int, so that size and nesting are what hold a drag back.
constexpr BoundedXml::Limits dragTextLimits { maxDragTextBytes, std::numeric_limits<int>::max(), maxDragTextDepth };
} // namespace

juce::ValueTree valueTreeFromXmlString (const juce::String& xml)
{
    if (auto element = BoundedXml::parse (xml, dragTextLimits))
        return juce::ValueTree::fromXml (*element);

    ferrin::log::error ("Could not parse xml string: {}", logExcerpt (xml));
    return {};
}

juce::String whyDragTextIsRefused (const juce::String& xml)
{
    // Size is the one cause told apart here; text that is malformed or nested too deeply gets the
    // general reason below.
    if (xml.getNumBytesAsUTF8() > maxDragTextBytes)
        return "the dragged items are described by " + juce::String (static_cast<juce::int64> (xml.getNumBytesAsUTF8()))
            + " bytes, more than the " + juce::String (static_cast<juce::int64> (maxDragTextBytes)) + " a drag may carry";
    return "the description of the dragged items could not be read";
}

juce::String makeCopyDescription (int count, const juce::String& deviceName, const juce::String& destination)
{
    return "Copy " + juce::String (count) + (count > 1 ? " items to " : " item to ") + "\n" + destination + "\n" + " on "
        + deviceName;
}
