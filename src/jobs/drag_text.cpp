#include "jobs/drag_text.h"

#include "base/bounded_xml.h"
#include "base/log.h"

juce::ValueTree valueTreeFromXmlString (const juce::String& xml)
{
    if (auto element = BoundedXml::parse (xml))
        return juce::ValueTree::fromXml (*element);

    ferrin::log::error ("Could not parse xml string: {}", xml);
    return {};
}

juce::String makeCopyDescription (int count, const juce::String& deviceName, const juce::String& destination)
{
    return "Copy " + juce::String (count) + (count > 1 ? " items to " : " item to ") + "\n" + destination + "\n" + " on "
        + deviceName;
}
