/*
 * Pins the integer index derived for a DEVICE node, so a change to the hashing or to the defaults
 * fails here. The parts that name a device are joined with colons, hashed like a framework string
 * and made non-negative where an int allows it. Literal results are checked in each build, while
 * the direct comparison with the framework runs only where canCallFrameworkHash is true.
 */
#include <limits>

#include <gtest/gtest.h>

#include "state/device_identity.h"
#include "state/identifiers.h"

namespace
{
// The framework's own hash overflows a signed int, which the undefined-behaviour sanitizer of the
// address build rejects; compare with it only where it is built without that check.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool canCallFrameworkHash = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The #if
// is nested because a preprocessor without __has_feature could not parse the call.
constexpr bool canCallFrameworkHash = false;
#else
constexpr bool canCallFrameworkHash = true;
#endif
#else
constexpr bool canCallFrameworkHash = true;
#endif

juce::ValueTree deviceNode (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    // Properties not passed in stay absent, which is how the cases below reach the defaults.
    juce::ValueTree node (IDs::DEVICE);
    for (const auto& [name, value] : properties)
        node.setProperty (name, value, nullptr);
    return node;
}
} // namespace

TEST (DeviceIdentity, MidiIndexIsTheAbsoluteFrameworkHashOfThePortPair)
{
    struct Case
    {
        const char* input;
        const char* output;
        int index;
    };
    // Each step is 31 * hash + character: 'A' is 65, ':' makes it 65 * 31 + 58 = 2073, 'B' makes
    // it 2073 * 31 + 66 = 64329.
    const Case cases[] {
        { "A", "B", 64329 }, // "A:B"
        { "<Error>", "<Error>", 1062073770 },
        { "", "biA2jiq", std::numeric_limits<int>::min() }, // no positive counterpart
    };
    for (const auto& c : cases)
        EXPECT_EQ (midiDeviceUid (c.input, c.output), c.index) << c.input << ":" << c.output;

    EXPECT_NE (midiDeviceUid ("A", "B"), midiDeviceUid ("B", "A"));

    if constexpr (! canCallFrameworkHash)
        return;

    const juce::String pairs[][2] {
        { "hw:2,0,0", "hw:2,0,0" },
        { "virtual-in-\xc3\xa4-17", "virtual-out-17" },
        { "usb-0000:00:14.0-3/MIDI 1", "usb-0000:00:14.0-3/MIDI 1 out" },
    };
    for (const auto& pair : pairs)
    {
        const auto frameworkHash = (pair[0] + ":" + pair[1]).hashCode();
        // std::abs of the smallest int is undefined, so that hash is expected unchanged.
        EXPECT_EQ (midiDeviceUid (pair[0], pair[1]), frameworkHash == std::numeric_limits<int>::min() ? frameworkHash : std::abs (frameworkHash));
    }
}

TEST (DeviceIdentity, EngineIndexHashesHostPortAndNumber)
{
    EXPECT_EQ (engineDeviceUid ("127.0.0.1", -1, -1), 1117962499); // "127.0.0.1:-1:-1"
    EXPECT_EQ (engineDeviceUid ("127.0.0.1", 5000, 12345678901LL), midiDeviceUid ("127.0.0.1", "5000:12345678901"));
}

TEST (DeviceIdentity, NodeIndexFollowsItsTransport)
{
    struct Case
    {
        const char* what;
        juce::ValueTree node;
        int index;
    };
    // The transport must match exactly: "midi" gives 0, and so does a node with both ports but no
    // transport.
    const Case cases[] {
        { "MIDI", deviceNode ({ { IDs::transportProtocol, "MIDI" }, { IDs::midiInputIdentifier, "A" }, { IDs::midiOutputIdentifier, "B" } }), midiDeviceUid ("A", "B") },
        { "MIDI without ports", deviceNode ({ { IDs::transportProtocol, "MIDI" } }), midiDeviceUid ("<Error>", "<Error>") },
        { "Engine defaults", deviceNode ({ { IDs::transportProtocol, "Engine" } }), engineDeviceUid ("127.0.0.1", -1, -1) },
        { "Engine", deviceNode ({ { IDs::transportProtocol, "Engine" }, { IDs::hostUrl, "10.0.0.2" }, { IDs::hostPort, 7000 }, { IDs::deviceUID, (juce::int64) 1 << 40 } }),
          engineDeviceUid ("10.0.0.2", 7000, (juce::int64) 1 << 40) },
        { "no transport", deviceNode ({ { IDs::midiInputIdentifier, "A" }, { IDs::midiOutputIdentifier, "B" } }), 0 },
        { "other transport", deviceNode ({ { IDs::transportProtocol, "midi" } }), 0 },
        { "invalid node", juce::ValueTree(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (deviceUidFromTree (c.node), c.index) << c.what;
}
