#include "pages/connect/connect_page_parts.h"

namespace
{
// Stands where the port pair selector and the remembered connections will be until they are built.
class EmptyPart : public RememberedConnectionsPart
{
public:
    void midiDevicesChanged (DevicePoller&) override {}
    int getNumAvailableRows() override { return 0; }
    juce::ValueTree getFirstAvailableConnection() override { return {}; }
};
} // namespace

ConnectPageParts programConnectPageParts()
{
    ConnectPageParts parts;
    parts.makePortSelector = [] (juce::ValueTree) { return std::make_unique<EmptyPart>(); };
    parts.makeRememberedConnections = [] (juce::ValueTree, juce::ApplicationProperties&, DevicePoller&) {
        return std::make_unique<EmptyPart>();
    };
    parts.connectPreviousConnection = [] (juce::ValueTree, juce::ValueTree, const juce::String&) {};
    parts.isOsSyxFile = [] (const juce::String&) { return false; };
    return parts;
}
