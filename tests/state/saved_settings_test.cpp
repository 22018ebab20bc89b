/*
 * Takes the device and column trees through a juce::PropertySet, as a shutdown and the next start
 * do. Saving must drop what belongs to one session; restoring must pick a device whose ports
 * exist, give its values their types back and leave the target tree alone when the stored text is
 * unusable. The helpers build sample nodes and write them under the same keys that the restore
 * functions read, so saving and restoring can be tested apart from each other.
 */
#include <gtest/gtest.h>

#include "state/identifiers.h"
#include "state/method_names.h"
#include "state/method_support.h"
#include "state/saved_settings.h"

namespace
{
// Sets bool, int and text values on purpose, so that a test can see whether each type survives the
// way through XML. The name contains the input identifier, which tells the devices of different
// inputs apart: "in2" gives "Brindle in2".
juce::ValueTree midiDevice (const juce::String& input, const juce::String& output)
{
    juce::ValueTree device (IDs::DEVICE);
    device.setProperty (IDs::name, "Brindle " + input, nullptr);
    device.setProperty (IDs::transportProtocol, "MIDI", nullptr);
    device.setProperty (IDs::midiInputIdentifier, input, nullptr);
    device.setProperty (IDs::midiOutputIdentifier, output, nullptr);
    device.setProperty (IDs::deviceIndex, 4242, nullptr);
    device.setProperty (IDs::productType, 17, nullptr);
    device.setProperty (IDs::tryConnect, false, nullptr);
    // Kept as text because the number does not fit into a 32-bit int, whose largest value is
    // 2147483647.
    device.setProperty (IDs::storageFreeBytes, "123456789012", nullptr);
    return device;
}

// The numbers are stored as ints, so a test can check that a restored column has ints again and
// not their text.
juce::ValueTree column (int targetMachine, const juce::String& cwd)
{
    juce::ValueTree node (IDs::COLUMN);
    node.setProperty (IDs::targetMachine, targetMachine, nullptr);
    node.setProperty (IDs::cwd, cwd, nullptr);
    node.setProperty (IDs::computercwd, "/home/user/Samples", nullptr);
    node.setProperty (IDs::dataSource, 3, nullptr);
    return node;
}

// A ValueTree is a handle to a shared node, so the caller's devices themselves become children of
// the saved tree. Pass nodes that have no parent yet.
void storeDevices (juce::PropertySet& settings, std::initializer_list<juce::ValueTree> devices)
{
    juce::ValueTree saved (IDs::DEVICES);
    for (const auto& device : devices)
        saved.appendChild (device, nullptr);
    // The XML element is a temporary that lives until the end of this statement; setValue has
    // turned it into text by then.
    settings.setValue (midiDevicesSettingKey, saved.createXml().get());
}
} // namespace

// Starts with three devices: a MIDI one full of session state, one with another transport, and one
// without any transport. Only the first may remain.
TEST (SavedSettings, ShutdownKeepsMidiDevicesDisconnectedWithoutFlagsOrOsImage)
{
    juce::ValueTree devices (IDs::DEVICES);
    auto midi = midiDevice ("in", "out");
    midi.setProperty (IDs::connected, true, nullptr);
    midi.setProperty (IDs::osFile, "/tmp/os.bin", nullptr);
    // Puts method flags on the node, so that the loop over rpcMethodIds below has something to
    // find if saving fails to strip them.
    applyMethodSupport (midi, methodSupportFromIds ({ 0x01, 0x10 }));
    devices.appendChild (midi, nullptr);
    juce::ValueTree engine (IDs::DEVICE);
    engine.setProperty (IDs::transportProtocol, "Engine", nullptr);
    devices.appendChild (engine, nullptr);
    devices.appendChild (juce::ValueTree (IDs::DEVICE), nullptr);

    juce::ValueTree columns (IDs::COLUMNS);
    columns.appendChild (column (1, "/"), nullptr);

    juce::PropertySet settings;
    saveDevicesAndColumns (devices, columns, settings);

    // Looks at the live tree, not the stored copy: saving removes the other devices from the tree
    // it is given.
    ASSERT_EQ (devices.getNumChildren(), 1);
    auto saved = juce::ValueTree::fromXml (*settings.getXmlValue (midiDevicesSettingKey));
    ASSERT_TRUE (saved.hasType (IDs::DEVICES));
    // Must hold before child 0 is read. An absent child is an invalid tree without properties, on
    // which the checks for missing properties would pass.
    ASSERT_EQ (saved.getNumChildren(), 1);
    const auto device = saved.getChild (0);
    EXPECT_FALSE ((bool) device[IDs::connected]);
    EXPECT_FALSE (device.hasProperty (IDs::osFile));
    for (const auto& name : rpcMethodIds)
        EXPECT_FALSE (device.hasProperty (name)) << name.toString();
    EXPECT_EQ (device[IDs::midiInputIdentifier].toString(), "in");
    EXPECT_EQ (device[IDs::storageFreeBytes].toString(), "123456789012");

    // XML attributes come back as text, but juce::var treats 1 and "1" as equal, so the trees are
    // equivalent without any conversion of types.
    const auto savedColumns = juce::ValueTree::fromXml (*settings.getXmlValue (columnsSettingKey));
    EXPECT_TRUE (savedColumns.isEquivalentTo (columns));
}

// The first two devices each lack one port, and the last two have both. The third must win: both
// ports are required, and stored order decides between matches.
TEST (SavedSettings, RestoresFirstDeviceWhosePortsArePresentWithItsTypes)
{
    juce::PropertySet settings;
    auto gone = midiDevice ("gone-in", "out");
    auto onlyInput = midiDevice ("in", "gone-out");
    auto present = midiDevice ("in", "out");
    // Session state that a normal save would have stripped. Restoring has to clean it up itself,
    // whatever the settings contain.
    present.setProperty (IDs::connected, true, nullptr);
    present.setProperty (IDs::osFile, "/tmp/os.bin", nullptr);
    present.setProperty (IDs::fsReadDir, true, nullptr);
    storeDevices (settings, { gone, onlyInput, present, midiDevice ("in2", "out2") });

    juce::ValueTree devices (IDs::DEVICES);
    restoreSavedDevice (devices, settings, { "in", "in2" }, { "out", "out2" });

    ASSERT_EQ (devices.getNumChildren(), 1);
    const auto device = devices.getChild (0);
    EXPECT_EQ (device[IDs::name].toString(), "Brindle in");
    EXPECT_EQ (device[IDs::connected], juce::var (false));
    // Type checks are needed beside the value checks, because a var holding text can compare equal
    // to a number or bool.
    EXPECT_TRUE (device[IDs::connected].isBool());
    EXPECT_TRUE (device[IDs::tryConnect].isBool());
    EXPECT_TRUE (device[IDs::deviceIndex].isInt());
    EXPECT_EQ ((int) device[IDs::deviceIndex], 4242);
    EXPECT_TRUE (device[IDs::productType].isInt());
    EXPECT_EQ (device[IDs::storageFreeBytes].toString(), "123456789012");
    EXPECT_FALSE (device.hasProperty (IDs::osFile));
    EXPECT_FALSE (device.hasProperty (IDs::fsReadDir));

    // A second restore, or one into a tree that already has a device, adds nothing.
    restoreSavedDevice (devices, settings, { "in", "in2" }, { "out", "out2" });
    // The ports of "in2" are present too, so a restore that ignored the existing device would have
    // a second one to add.
    EXPECT_EQ (devices.getNumChildren(), 1);
}

TEST (SavedSettings, RestoresNoDeviceFromMissingOrForeignSettings)
{
    // The two bytes in the name are an overlong form of the zero character, which UTF-8 forbids.
    // Ports and transport match, so the name alone must cause the rejection. It is an array, not a
    // pointer, so that sizeof gives its length; the terminator is subtracted where it is used.
    static const char malformedDevices[] = "<DEVICES><DEVICE transportProtocol=\"MIDI\" midiInputIdentifier=\"in\" "
                                           "midiOutputIdentifier=\"out\" name=\"\xc0\x80\"/></DEVICES>";
    struct Case
    {
        const char* what;
        // An empty text means that the key is not written at all.
        juce::String stored;
    };
    // Apart from the flaw it is named after, an entry is kept close to a restorable one: "not a
    // device" has matching ports, but on a COLUMN node.
    const Case cases[] {
        { "nothing saved", {} },
        { "not XML", "<<garbage" },
        { "ports absent", "<DEVICES><DEVICE transportProtocol=\"MIDI\" midiInputIdentifier=\"x\" midiOutputIdentifier=\"y\"/></DEVICES>" },
        { "not a device", "<DEVICES><COLUMN midiInputIdentifier=\"in\" midiOutputIdentifier=\"out\"/></DEVICES>" },
        // What JUCE's XML parser loops on for ever, or cannot take safely.
        { "a processing instruction inside", "<DEVICES><DEVICE transportProtocol=\"MIDI\" midiInputIdentifier=\"in\" "
                                             "midiOutputIdentifier=\"out\"/><?x y?>text</DEVICES>" },
        { "nested without end", juce::String::repeatedString ("<DEVICES>", 40000) },
        { "malformed UTF-8", juce::String::fromUTF8 (malformedDevices, (int) sizeof (malformedDevices) - 1) },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.stored.isNotEmpty())
            settings.setValue (midiDevicesSettingKey, c.stored);
        juce::ValueTree devices (IDs::DEVICES);
        restoreSavedDevice (devices, settings, { "in" }, { "out" });
        // Getting here at all is part of the check, since a parser that hangs or overflows the
        // stack would never return.
        EXPECT_EQ (devices.getNumChildren(), 0) << c.what;
    }
}

// Two columns are saved. A tree with one column must stay untouched, while a tree with two takes
// the values over by position.
TEST (SavedSettings, ColumnsRestoreOnlyIntoTheSameNumberOfColumns)
{
    juce::PropertySet settings;
    juce::ValueTree saved (IDs::COLUMNS);
    saved.appendChild (column (98765, "/Samples"), nullptr);
    saved.appendChild (column (1, "/"), nullptr);
    settings.setValue (columnsSettingKey, saved.createXml().get());

    juce::ValueTree one (IDs::COLUMNS);
    one.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
    restoreSavedColumns (one, settings);
    // Not even the first saved column may be applied when the counts differ.
    EXPECT_EQ (one.getChild (0).getNumProperties(), 0);

    juce::ValueTree two (IDs::COLUMNS);
    two.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
    two.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
    restoreSavedColumns (two, settings);
    const auto first = two.getChild (0);
    EXPECT_EQ (first[IDs::targetMachine], juce::var (98765));
    // The comparison above would also accept the text "98765", so the type is checked separately.
    EXPECT_TRUE (first[IDs::targetMachine].isInt());
    EXPECT_TRUE (first[IDs::dataSource].isInt());
    EXPECT_EQ (first[IDs::cwd].toString(), "/Samples");
    EXPECT_EQ (first[IDs::computercwd].toString(), "/home/user/Samples");
    EXPECT_EQ (two.getChild (1)[IDs::targetMachine], juce::var (1));

    // A value the XML parser would loop on restores nothing, and returns.
    settings.setValue (columnsSettingKey, "<COLUMNS><COLUMN cwd=\"/a\"/><?x y?>text<COLUMN cwd=\"/b\"/></COLUMNS>");
    juce::ValueTree again (IDs::COLUMNS);
    again.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
    again.appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
    restoreSavedColumns (again, settings);
    // The stored text has two columns, so the count fits and only the instruction between them
    // stands in the way. The first column comes before it and must still not be applied.
    EXPECT_EQ (again.getChild (0).getNumProperties(), 0);
}
