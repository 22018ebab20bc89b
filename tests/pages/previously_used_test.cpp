/*
 * Checks how the remembered list is loaded from its setting, follows the device tree, merges
 * entries of one guid, puts available entries first and is written back. A store reads the setting
 * when it is constructed, so a test that needs remembered entries saves them before calling
 * makeStore(). Changes in devices() show in the list at once, whereas the written setting is read
 * only after posted messages have run. Changes of the ports reach the store only after a test has
 * added it to the poller as a listener.
 */
#include "pages/connect/previously_used.h"
#include "testing/log_capture.h"
#include "testing/ui/posted_messages.h"
#include "tests/pages/connect_fixture.h"

namespace
{
using namespace ferrin::testing;
using namespace PreviousConnections;

// An empty guid leaves the property out altogether, which is not the same as the guid "0": loading
// drops the former and keeps the latter.
juce::ValueTree connectionWith (const juce::String& guid, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::ValueTree connection (CONNECTION);
    if (guid.isNotEmpty())
        connection.setProperty (IDs::guid, guid, nullptr);
    for (const auto& [in, out] : pairs)
        connection.appendChild (makePair (in, out), nullptr);
    return connection;
}

// Flattens the pairs in tree order, so {"a", "1"} becomes "a:1" and one comparison covers content
// and order.
juce::StringArray pairTexts (const juce::ValueTree& connection)
{
    juce::StringArray texts;
    for (const auto& pair : connection)
        texts.add (pair[IDs::midiInputIdentifier].toString() + ":" + pair[IDs::midiOutputIdentifier].toString());
    return texts;
}

// A node as it is before the device has answered: it has a name and ports, but no guid and no
// connected flag.
juce::ValueTree device (const juce::String& in, const juce::String& out)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::name, "Device " + in, nullptr);
    node.setProperty (IDs::midiInputIdentifier, in, nullptr);
    node.setProperty (IDs::midiOutputIdentifier, out, nullptr);
    return node;
}

class PreviouslyUsedTest : public ConnectPartsTest
{
protected:
    // Has to be called before makeStore(), as a store that already exists is not told of it here.
    void store (const juce::ValueTree& previous) { settings.getUserSettings()->setValue (settingName, previous.toXmlString()); }
    juce::String saved() { return settings.getUserSettings()->getValue (settingName); }

    // The store is not added to the poller here; a test that does so must remove it again before
    // the store goes.
    std::unique_ptr<PreviouslyUsed> makeStore() { return std::make_unique<PreviouslyUsed> (devices(), settings, poller); }
};

TEST_F (PreviouslyUsedTest, StartUpForgetsEntriesWithoutPairsOrGuidAndMarksEveryEntryDisconnected)
{
    juce::ValueTree previous (PREVIOUS);
    auto noPair = connectionWith ("g1", {});
    auto noGuid = connectionWith ("", { { "a", "b" } });
    auto zeroGuid = connectionWith ("0", { { "c", "d" } });
    auto kept = connectionWith ("g2", { { "e", "f" } });
    // The loop copies handles, not nodes, so the flag is set on the original entries. It starts as
    // true to give loading something to clear.
    for (auto c : { noPair, noGuid, zeroGuid, kept })
    {
        c.setProperty (IDs::connected, true, nullptr);
        previous.appendChild (c, nullptr);
    }
    store (previous);

    auto used = makeStore();
    const auto loaded = used->getPrevious();
    ASSERT_EQ (loaded.getNumChildren(), 2);
    EXPECT_EQ (loaded.getChild (0)[IDs::guid].toString(), "0");
    EXPECT_EQ (loaded.getChild (1)[IDs::guid].toString(), "g2");
    for (const auto& c : loaded)
    {
        // A missing property also converts to false, so this accepts an entry whose flag was
        // removed as well as one whose flag was cleared.
        EXPECT_FALSE (static_cast<bool> (c[IDs::connected]));
        EXPECT_FALSE (static_cast<bool> (c[IDs::DeviceAvailable]));
    }
    EXPECT_TRUE (used->getHeading().isVisible());
    EXPECT_EQ (used->getHeading().getText(), "Available Devices");
    // Two entries are remembered, but the list box shows only available ones, and the ports of
    // these two do not exist.
    EXPECT_EQ (used->getListBox().getModel()->getNumRows(), 0);
}

TEST_F (PreviouslyUsedTest, MissingMalformedOrTooDeepSettingsGiveAnEmptyListWithoutALogLine)
{
    // Each tag is closed, so this is well-formed XML; a parser that recurses once per level would
    // need 100000 nested calls, which can exhaust the stack.
    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    for (const auto& text : { juce::String(), juce::String ("not xml"), juce::String ("<PREVIOUS><CONNECTION"), deep })
    {
        // A capture for each text, so that a log line is blamed on the text that caused it.
        ScopedLogCapture log;
        settings.getUserSettings()->setValue (settingName, text);
        auto used = makeStore();
        EXPECT_EQ (used->getPrevious().getNumChildren(), 0);
        // An invalid tree has no children either, so the type is checked too: the list must be a
        // real PREVIOUS tree that can take entries.
        EXPECT_TRUE (used->getPrevious().hasType (PREVIOUS));
        EXPECT_TRUE (log.sink().lines().empty());
    }
}

TEST_F (PreviouslyUsedTest, ANewPairAddsOneEntryOnceAndDeviceUpdatesFillIt)
{
    auto used = makeStore();
    auto node = device ("in-1", "out-1");
    devices().appendChild (node, nullptr);
    // This handle shares the store's own tree, so the later checks see its changes without
    // fetching it again.
    auto previous = used->getPrevious();
    ASSERT_EQ (previous.getNumChildren(), 1);
    auto entry = previous.getChild (0);
    EXPECT_EQ (propertyNames (entry), juce::StringArray ({ "midiInputIdentifier", "midiOutputIdentifier", "name" }));
    EXPECT_EQ (pairTexts (entry), juce::StringArray ({ "in-1:out-1" }));

    // The second node is a different object with the same ports. The count stays at 1 because an
    // entry is found by its pair, not by its node.
    devices().removeAllChildren (nullptr);
    devices().appendChild (device ("in-1", "out-1"), nullptr);
    EXPECT_EQ (previous.getNumChildren(), 1);

    // productType alone is not copied; one of the four watched properties brings everything.
    node = devices().getChild (0);
    node.setProperty (IDs::productType, 24, nullptr);
    EXPECT_FALSE (entry.hasProperty (IDs::productType));
    // A guid of "0" is held back from the entry, while the real one set further down is copied.
    node.setProperty (IDs::guid, "0", nullptr);
    EXPECT_FALSE (entry.hasProperty (IDs::guid));
    node.setProperty (IDs::connected, true, nullptr);
    EXPECT_EQ (entry[IDs::productType].toString(), "24");
    EXPECT_TRUE (static_cast<bool> (entry[IDs::connected]));
    // Copying covers a fixed set of properties: osVersion, midiInputName, midiOutputName and
    // deviceInfo appear in the entry although this test never set them on the node.
    node.setProperty (IDs::guid, "5EED", nullptr);
    // ("connected" came with the removal of the first node.)
    EXPECT_EQ (propertyNames (entry).joinIntoString (","), juce::String ("midiInputIdentifier,midiOutputIdentifier,name,connected,osVersion,"
                                                                         "midiInputName,midiOutputName,productType,deviceInfo,guid"));
    EXPECT_EQ (entry[IDs::guid].toString(), "5EED");

    // Removing the node marks the entry disconnected.
    devices().removeAllChildren (nullptr);
    EXPECT_FALSE (static_cast<bool> (entry[IDs::connected]));

    // A device whose pair is not remembered is only logged.
    ScopedLogCapture log;
    juce::ValueTree stray (IDs::DEVICE);
    juce::ValueTree otherDevices (IDs::DEVICES);
    // The stray node is outside devices(), so no notification would come by itself and the
    // callback is called directly.
    used->valueTreePropertyChanged (stray, IDs::name);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not find valid connection to update."));
}

TEST_F (PreviouslyUsedTest, EntriesOfOneGuidMergeIntoTheHigherOneLastPairFirst)
{
    juce::ValueTree previous (PREVIOUS);
    // Entry 0 is "g" with a:1 and shared:x, entry 1 is "0" with z:0. The device added below
    // becomes entry 2 and gets the pairs b:2, shared:x and c:3.
    previous.appendChild (connectionWith ("g", { { "a", "1" }, { "shared", "x" } }), nullptr);
    previous.appendChild (connectionWith ("0", { { "z", "0" } }), nullptr);
    store (previous);
    auto used = makeStore();
    auto remembered = used->getPrevious();

    // The same device through other ports: a new entry; once its guid arrives it merges upwards.
    auto node = device ("b", "2");
    devices().appendChild (node, nullptr);
    auto added = remembered.getChild (2);
    added.appendChild (makePair ("shared", "x"), nullptr);
    added.appendChild (makePair ("c", "3"), nullptr);
    ASSERT_EQ (remembered.getNumChildren(), 3);
    // The guid makes entry 2 match entry 0. Its pairs are taken from the last to the first: c:3 is
    // appended, shared:x is skipped because entry 0 has it already, and b:2 comes last. Entry 2
    // then disappears.
    node.setProperty (IDs::guid, "g", nullptr);

    ASSERT_EQ (remembered.getNumChildren(), 2);
    EXPECT_EQ (pairTexts (remembered.getChild (0)), juce::StringArray ({ "a:1", "shared:x", "c:3", "b:2" }));
    EXPECT_EQ (pairTexts (remembered.getChild (1)), juce::StringArray ({ "z:0" }));

    // "0" is never grouped.
    auto zeroDevice = device ("z", "0");
    devices().appendChild (zeroDevice, nullptr);
    remembered.appendChild (connectionWith ("0", { { "y", "9" } }), nullptr);
    // The rename makes the store update again. If "0" were grouped, z:0 and y:9 would merge and
    // leave 2 entries; expected are "g" and both "0" entries.
    zeroDevice.setProperty (IDs::name, "renamed", nullptr);
    EXPECT_EQ (remembered.getNumChildren(), 3);
}

TEST_F (PreviouslyUsedTest, AvailableEntriesMoveAheadInAStableOrder)
{
    auto acme = backend->createPortPair ("Acme");
    auto other = backend->createPortPair ("Other");
    const auto pairOf = [] (auto& ports) {
        return std::make_pair (ports->getInputInfo().identifier, ports->getOutputInfo().identifier);
    };
    juce::ValueTree previous (PREVIOUS);
    const auto [acmeIn, acmeOut] = pairOf (acme);
    const auto [otherIn, otherOut] = pairOf (other);
    auto x = connectionWith ("x", { { "gone", "gone" } });
    auto y = connectionWith ("y", { { "gone", "gone" } });
    y.appendChild (makePair (acmeIn, acmeOut), nullptr);
    auto z = connectionWith ("z", { { "gone", "gone" } });
    z.appendChild (makePair (acmeIn, "gone"), nullptr); // one port of a pair is not enough
    auto w = connectionWith ("w", {});
    w.appendChild (makePair (otherIn, otherOut), nullptr);
    for (auto c : { x, y, z, w })
        previous.appendChild (c, nullptr);
    store (previous);

    poller.startThread();
    // The store is not a listener yet and would get no later correction, so both inputs have to be
    // known before it is made.
    ASSERT_TRUE (pollerListsInputs (2));
    auto used = makeStore();
    // Reads the list afresh on each call, so that it can be polled below.
    const auto order = [&] {
        juce::StringArray guids;
        for (const auto& c : used->getPrevious())
            guids.add (c[IDs::guid].toString());
        return guids;
    };
    // Stored as x, y, z, w. Only y and w have a pair with both ports present, so they move ahead,
    // and each group keeps its own order.
    EXPECT_EQ (order(), juce::StringArray ({ "y", "w", "x", "z" }));
    EXPECT_EQ (used->getListBox().getModel()->getNumRows(), 2);
    const auto yPairs = used->getPrevious().getChild (0);
    // Availability is marked on each pair; y counts as available through its second pair although
    // its first is gone.
    EXPECT_FALSE (static_cast<bool> (yPairs.getChild (0)[IDs::DeviceAvailable]));
    EXPECT_TRUE (static_cast<bool> (yPairs.getChild (1)[IDs::DeviceAvailable]));

    poller.addListener (used.get());
    acme->setPresent (false);
    // Without its port y falls back among the unavailable ones. The sort starts from the current
    // order y, w, x, z, so y stays ahead of x and z.
    ASSERT_TRUE (pumpUntil ([&] { return order() == juce::StringArray ({ "w", "y", "x", "z" }); }));
    EXPECT_EQ (used->getListBox().getModel()->getNumRows(), 1);
    // The poller holds a plain pointer, which must be taken out before the store is destroyed.
    poller.removeListener (used.get());
}

TEST_F (PreviouslyUsedTest, TheSettingFollowsEveryChangeAndASecondStoreReadsTheSameList)
{
    auto used = makeStore();
    auto node = device ("in-1", "out-1");
    devices().appendChild (node, nullptr);
    node.setProperty (IDs::guid, "g1", nullptr);
    // The write may still be waiting in the message queue, so the queue is run before the setting
    // is read.
    runPostedMessages();
    // Written without waiting for the store's end: a crash now loses nothing.
    EXPECT_TRUE (saved().contains ("g1"));
    const auto text = saved();
    // Fixes the start of the stored text exactly, including the CR LF line ends and a root element
    // without attributes.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PREVIOUS>"));

    // Gets a DEVICES tree of its own, so whatever it remembers can only have come from the
    // setting.
    auto second = std::make_unique<PreviouslyUsed> (juce::ValueTree (IDs::DEVICES), settings, poller);
    ASSERT_EQ (second->getPrevious().getNumChildren(), 1);
    EXPECT_EQ (second->getPrevious().getChild (0)[IDs::guid].toString(), "g1");
    EXPECT_EQ (pairTexts (second->getPrevious().getChild (0)), juce::StringArray ({ "in-1:out-1" }));

    // Forgetting is written as well.
    auto remembered = used->getPrevious();
    // Removing through the shared handle is enough; the store notices the change in its tree and
    // writes it.
    remembered.removeChild (0, nullptr);
    runPostedMessages();
    EXPECT_FALSE (saved().contains ("g1"));
}
} // namespace
