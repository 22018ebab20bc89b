#include "state/device_identity.h"

#include <limits>

#include "state/identifiers.h"

namespace
{
// The framework's string hash (h * 31 + code point), computed in unsigned arithmetic so the
// wrap-around is defined behaviour.
int deviceIndexOf (const juce::String& text)
{
    uint32_t hash = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        hash = hash * 31u + (uint32_t) p.getAndAdvance();

    const auto signedHash = (int32_t) hash;
    // The most negative hash has no positive counterpart and stays as it is.
    return signedHash == std::numeric_limits<int32_t>::min() ? signedHash : std::abs (signedHash);
}
} // namespace

int midiDeviceUid (const juce::String& inputIdentifier, const juce::String& outputIdentifier)
{
    return deviceIndexOf (inputIdentifier + ":" + outputIdentifier);
}

int engineDeviceUid (const juce::String& host, int port, juce::int64 deviceUID)
{
    return deviceIndexOf (host + ":" + juce::String (port) + ":" + juce::String (deviceUID));
}

int deviceUidFromTree (juce::ValueTree deviceNode)
{
    const auto protocol = deviceNode.getProperty (IDs::transportProtocol, juce::String()).toString();

    if (protocol == "MIDI")
        return midiDeviceUid (deviceNode.getProperty (IDs::midiInputIdentifier, "<Error>").toString(),
                              deviceNode.getProperty (IDs::midiOutputIdentifier, "<Error>").toString());

    if (protocol == "Engine")
        return engineDeviceUid (deviceNode.getProperty (IDs::hostUrl, "127.0.0.1").toString(),
                                (int) deviceNode.getProperty (IDs::hostPort, -1),
                                (juce::int64) deviceNode.getProperty (IDs::deviceUID, (juce::int64) -1));

    return 0;
}
