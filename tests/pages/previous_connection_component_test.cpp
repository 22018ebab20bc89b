/*
 * Checks the row of one remembered connection, the keyboard use of the list that holds such rows,
 * and the connecting both lead to. The fixture builds a PREVIOUS tree with one CONNECTION, whose
 * single pair names a virtual port pair that is present and marked available. The tests change
 * that tree, give the row or the list drags, clicks or keys, and read the outcome from the node in
 * devices(). Tree handles share their nodes, so a property set on connection reaches a row built
 * earlier. Where an update comes through the message loop, the test waits with pumpUntil.
 */
#include "pages/connect/connect_previous_connection.h"
#include "pages/connect/previous_connection_component.h"
#include "pages/connect/previous_connection_trees.h"
#include "pages/connect/previously_used_connections_list_box.h"
#include "testing/log_capture.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/drag_host_window.h"
#include "testing/ui/posted_messages.h"
#include "testing/ui/recording_graphics_context.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/pages/connect_fixture.h"
#include "tests/pages/syx_files.h"

namespace
{
using namespace ferrin::testing;
using namespace PreviousConnections;
using Bytes = std::vector<uint8_t>;

class PreviousConnectionRowTest : public ConnectPartsTest
{
protected:
    PreviousConnectionRowTest()
    {
        // createTempFile only picks an unused name, so the directory has to be made before file()
        // or zip() writes into it.
        scratch.createDirectory();
        previous.appendChild (connection, nullptr);
        connection.setProperty (IDs::name, "Studio Osprey", nullptr);
        auto pair = makePair (ports->getInputInfo().identifier, ports->getOutputInfo().identifier);
        // No store runs in this fixture to mark the pairs, so the mark is set by hand; a pair
        // marked false is not tried when connecting.
        pair.setProperty (IDs::DeviceAvailable, true, nullptr);
        connection.appendChild (pair, nullptr);
    }

    ~PreviousConnectionRowTest() override { scratch.deleteRecursively(); }

    juce::String file (const juce::String& name, const Bytes& bytes)
    {
        auto f = scratch.getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f.getFullPathName();
    }

    juce::String zip (const juce::String& name, const juce::StringArray& entries)
    {
        return writeZip (scratch.getChildFile (name), entries).getFullPathName();
    }

    juce::File scratch { juce::File::createTempFile ("rows") };
    std::unique_ptr<norvane::midi_rpc::VirtualMidiPortPair> ports = backend->createPortPair ("Norvane Osprey");
    juce::ValueTree previous { PREVIOUS };
    juce::ValueTree connection { CONNECTION };
};

TEST_F (PreviousConnectionRowTest, FileDragsAreAcceptedByTheEntrysProductType)
{
    const auto osprey = file ("osprey.syx", osImageFor (13));
    const auto heron = file ("heron.syx", osImageFor (22));
    // Product type "0" maps to 255, the same number as this file's 0xff, yet the "0" case expects
    // a refusal: matching numbers must not pass when 255 means that there is no type.
    const auto minusOne = file ("minus.syx", osImageFor (0xff));
    // Contains a 13 too, but is refused even by an entry without a product type, so being an OS
    // image is a condition of its own.
    const auto notOs = file ("plain.syx", { 0xf0, 0x00, 0x21, 0x7a, 13, 0x00, 0x01 });
    // On a file system that ignores case this overwrites osprey.syx, and TWO.ZIP overwrites
    // two.zip; the contents are the same, so the cases hold there too.
    const auto upper = file ("OSPREY.SYX", osImageFor (13));
    // The only .syx in this path belongs to the directory, so the refusal shows that the extension
    // is taken from the file's own name.
    const auto noExtension = scratch.getChildFile ("dir.syx").getChildFile ("os").getFullPathName();
    scratch.getChildFile ("dir.syx").createDirectory();
    juce::File (noExtension).replaceWithData (osImageFor (13).data(), 9);
    const auto twoEntries = zip ("two.zip", { "readme.txt", "os.syx" });
    // Has os.syx in second place like two.zip, plus a third entry, and is expected to be refused.
    const auto threeEntries = zip ("three.zip", { "a.txt", "os.syx", "b.txt" });
    const auto upperZip = zip ("TWO.ZIP", { "readme.txt", "os.syx" });

    struct Case
    {
        const char* productType; // nullptr: absent
        juce::StringArray files;
        bool accepted;
    };
    // Types "24" and "30" both take an image made for 13, while "33" takes one made for 22. An
    // absent type leaves nothing to compare, so the image for 22 passes, whereas "0" and "42"
    // refuse the image for 13. Exactly one file must be dragged: no file, or a good file given
    // twice, is refused.
    const std::vector<Case> cases {
        { "24", { osprey }, true },
        { "30", { osprey }, true },
        { "24", { heron }, false },
        { "33", { heron }, true },
        { nullptr, { heron }, true },
        { nullptr, { notOs }, false },
        { "0", { osprey }, false },
        { "42", { osprey }, false },
        { "0", { minusOne }, false },
        { "24", { osprey, osprey }, false },
        { "24", { upper }, true }, // a kind is named in any case
        { "24", { noExtension }, false },
        { "24", { twoEntries }, true },
        { nullptr, { twoEntries }, true },
        { "24", { threeEntries }, false },
        { "24", { upperZip }, true },
        { "24", {}, false },
    };
    // One row serves all the cases and no messages run between them, so each answer has to reflect
    // the product type the entry has at that moment.
    PreviousConnectionComponent row (connection, devices());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.productType == nullptr ? "absent" : c.productType) + " " + c.files.joinIntoString (" "));
        if (c.productType == nullptr)
            connection.removeProperty (IDs::productType, nullptr);
        else
            connection.setProperty (IDs::productType, c.productType, nullptr);
        EXPECT_EQ (row.isInterestedInFileDrag (c.files), c.accepted);
    }

    // The type of a product outside the table is one no file carries.
    for (const int productType : { 0, 42, 44, 255, -1 })
        EXPECT_EQ (sysexDeviceTypeForProductType (productType), 255) << productType;
}

TEST_F (PreviousConnectionRowTest, ADropConnectsWithTheFileAndAClickWithout)
{
    PreviousConnectionComponent row (connection, devices());
    row.setSize (600, 80);
    const auto osprey = file ("osprey.syx", osImageFor (13));
    row.fileDragEnter ({ osprey }, 10, 10);
    EXPECT_TRUE (row.getDropOverlay().isVisible());
    // No fileDragExit is sent, so the drop itself has to hide the overlay.
    row.filesDropped ({ osprey }, 10, 10);
    EXPECT_FALSE (row.getDropOverlay().isVisible());
    ASSERT_EQ (devices().getNumChildren(), 1);
    EXPECT_EQ (devices().getChild (0)[IDs::osFile].toString(), osprey);

    DesktopMouse mouse (row);
    // At this size the box spans x 2 to 506 and y 2 to 78, so the point (200, 40) is inside it.
    mouse.click ({ 200, 40 });
    // Still one node: the click replaced the node made by the drop instead of adding a second.
    ASSERT_EQ (devices().getNumChildren(), 1);
    const auto node = devices().getChild (0);
    // Comparing the whole list of names also shows that osFile is gone, so the dropped file does
    // not carry over to a later plain click.
    EXPECT_EQ (propertyNames (node).joinIntoString (","), juce::String ("name,transportProtocol,midiInputName,midiOutputName,midiInputIdentifier,"
                                                                        "midiOutputIdentifier,tryConnect,connected,deviceIndex"));
    // The node takes the port's name, not the entry's own "Studio Osprey".
    EXPECT_EQ (node[IDs::name].toString(), "Norvane Osprey");
    EXPECT_TRUE (static_cast<bool> (node[IDs::tryConnect]));
    EXPECT_FALSE (static_cast<bool> (node[IDs::connected]));
    EXPECT_EQ (static_cast<int> (node[IDs::deviceIndex]), deviceUidFromTree (node));

    // The Forget button lies outside the box: it removes the entry and connects nothing.
    const auto before = devices().getChild (0);
    mouse.click (row.getForgetButton().getBounds().getCentre());
    EXPECT_EQ (previous.getNumChildren(), 0);
    ASSERT_EQ (devices().getNumChildren(), 1);
    // Tree equality in JUCE means the same underlying node, so an equal-looking replacement would
    // fail here.
    EXPECT_EQ (devices().getChild (0), before);
}

// Takes away one condition for connecting after another. The log capture spans all the steps,
// which works because each step expects a different text.
TEST_F (PreviousConnectionRowTest, AStaleEntryLeavesTheConnectedDeviceAlone)
{
    // setProperty returns a reference to the temporary tree; auto copies that handle, which keeps
    // the shared node alive.
    auto connected = juce::ValueTree (IDs::DEVICE).setProperty (IDs::connected, true, nullptr);
    devices().appendChild (connected, nullptr);
    ScopedLogCapture log;

    ports->setPresent (false); // still marked available: the store has not refreshed yet
    connectPreviousConnection (connection, devices(), {});
    EXPECT_TRUE (log.contains (spdlog::level::err, "Connection failed: Not a valid Input Name."));

    ports->setPresent (true);
    // The input is present again, so now only the output identifier can fail.
    connection.getChild (0).setProperty (IDs::midiOutputIdentifier, "gone", nullptr);
    connectPreviousConnection (connection, devices(), {});
    EXPECT_TRUE (log.contains (spdlog::level::err, "Connection failed: Not a valid Output Name."));

    // The entry's only pair is now marked unavailable, which leaves none to try.
    connection.getChild (0).setProperty (IDs::DeviceAvailable, false, nullptr);
    connectPreviousConnection (connection, devices(), {});
    EXPECT_TRUE (log.contains (spdlog::level::err, "No MIDI pairs available."));

    connectPreviousConnection ({}, devices(), {});
    EXPECT_TRUE (log.contains (spdlog::level::err, "Connection failed: Not a valid connection object."));

    ASSERT_EQ (devices().getNumChildren(), 1);
    EXPECT_EQ (devices().getChild (0), connected);
}

TEST_F (PreviousConnectionRowTest, PaintingLayoutAndANamelessEntry)
{
    connection.setProperty (IDs::productType, "24", nullptr);
    PreviousConnectionComponent row (connection, devices());
    row.setSize (600, 80);
    // The picture is centred vertically: 16 + 48 + 16 = 80. The Forget button ends at 512 + 86 =
    // 598, 2 short of the right edge, and the box ends at 506, which leaves a gap of 6 before the
    // button.
    EXPECT_EQ (row.getDevicePicture().getBounds(), juce::Rectangle<int> (16, 16, 84, 48));
    EXPECT_TRUE (row.getDevicePicture().hasPicture());
    EXPECT_EQ (row.getForgetButton().getBounds(), juce::Rectangle<int> (512, 2, 86, 76));
    EXPECT_EQ (row.getBoxBounds(), juce::Rectangle<int> (2, 2, 504, 76));
    EXPECT_EQ (row.getForgetButton().getTooltip(), "Remove from list");

    // The name goes after the row was built, so painting has to cope with an entry that has lost
    // it.
    connection.removeProperty (IDs::name, nullptr);
    RecordingGraphicsContext context ({ 0, 0, 600, 80 });
    {
        juce::Graphics g (context);
        row.paint (g);
    }
    const auto name = context.findTextRun ("No name");
    ASSERT_TRUE (name.has_value());
    EXPECT_EQ (name->font.getTypefaceName(), "Grotesk Text 75");
    EXPECT_NEAR (name->font.getHeight(), 18.0f, 0.01f);
    // The picture ends at 16 + 84 = 100, so the name starts 14 to the right of it.
    EXPECT_NEAR (name->bounds.getX(), 114.0f, 1.0f);
    const auto prompt = context.findTextRun ("Connect");
    ASSERT_TRUE (prompt.has_value());
    EXPECT_EQ (prompt->font.getTypefaceName(), "Grotesk Text 55");
    // This comes to 418, inside the box that ends at 506.
    EXPECT_NEAR (prompt->bounds.getX(), 488.0f - 80.0f + 10.0f, 1.0f);

    // Re-bound to an entry without a picture, the row draws none.
    juce::ValueTree other (CONNECTION);
    other.setProperty (IDs::productType, "5", nullptr);
    row.setConnection (0, other);
    EXPECT_FALSE (row.getDevicePicture().hasPicture());
    // An empty picture keeps its place, so the layout is the same with and without one.
    EXPECT_EQ (row.getDevicePicture().getBounds(), juce::Rectangle<int> (16, 16, 84, 48));
}

// A row made while its device had not answered yet (the entry has no product type) shows the
// picture once the product type arrives, and a re-bound row follows its new entry's type.
TEST_F (PreviousConnectionRowTest, ThePictureFollowsTheProductTypeWhenItArrives)
{
    PreviousConnectionComponent row (connection, devices());
    row.setSize (600, 80);
    EXPECT_FALSE (row.getDevicePicture().hasPicture());

    connection.setProperty (IDs::productType, "24", nullptr);
    // The new type reaches the picture through the message loop, so the test pumps until it shows.
    ASSERT_TRUE (pumpUntil ([&] { return row.getDevicePicture().hasPicture(); }));
    EXPECT_EQ (row.getDevicePicture().getBounds(), juce::Rectangle<int> (16, 16, 84, 48));
    EXPECT_EQ (row.getDevicePicture().getParentComponent(), &row);

    // The list re-binds rows to the same entry at every refresh: the picture stays.
    auto* shown = &row.getDevicePicture();
    row.setConnection (0, connection);
    // Compares addresses: re-binding to the same entry must keep the very component, not make an
    // equal one.
    EXPECT_EQ (&row.getDevicePicture(), shown);

    // An entry written while the device was being asked again reads "0": no picture, then back.
    connection.setProperty (IDs::productType, "0", nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! row.getDevicePicture().hasPicture(); }));
    connection.setProperty (IDs::productType, "24", nullptr);
    // No messages are pumped after the type changed back, so setConnection itself has to pick up
    // the new type instead of relying on the pending update.
    row.setConnection (0, connection);
    EXPECT_TRUE (row.getDevicePicture().hasPicture()) << "re-bound after the type changed";
}
// The list is a Tab stop: the arrows choose a row, which is lit, and Return or space connects it as
// a click does; before the arrows chose one, the first row.
TEST_F (PreviousConnectionRowTest, ReturnAndSpaceConnectTheRowTheArrowsChose)
{
    // A deep copy is needed because a tree node can have only one parent.
    auto other = connection.createCopy();
    other.setProperty (IDs::name, "Second", nullptr);
    auto otherPorts = backend->createPortPair ("Norvane Marlin");
    // The copied pair names the first device's ports; left in place, both rows could connect the
    // same device.
    other.removeAllChildren (nullptr);
    auto pair = makePair (otherPorts->getInputInfo().identifier, otherPorts->getOutputInfo().identifier);
    pair.setProperty (IDs::DeviceAvailable, true, nullptr);
    other.appendChild (pair, nullptr);
    previous.appendChild (other, nullptr);

    struct Case
    {
        const char* keys;
        std::vector<juce::KeyPress> presses;
        juce::String connectedInput;
    };
    const juce::KeyPress down (juce::KeyPress::downKey), up (juce::KeyPress::upKey), ret (juce::KeyPress::returnKey),
        space (juce::KeyPress::spaceKey);
    // With nothing selected, the first Down chooses row 0 and the second row 1, so Return connects
    // the second entry; one Up goes back to row 0.
    const Case cases[] = {
        { "Return", { ret }, ports->getInputInfo().identifier },
        { "space", { space }, ports->getInputInfo().identifier },
        { "Down Down Return", { down, down, ret }, otherPorts->getInputInfo().identifier },
        { "Down Down Up space", { down, down, up, space }, ports->getInputInfo().identifier },
    };
    for (const auto& c : cases)
    {
        // Clears the node of the previous case, so that the single node counted below comes from
        // these keys.
        devices().removeAllChildren (nullptr);
        // A new list for each case starts without a selection.
        PreviouslyUsedConnectionsListBox list (previous, devices());
        list.setSize (600, 200);
        list.updateContent();
        // Keyboard focus needs a component that is on the desktop. The window is declared after
        // the list, so it is destroyed before the list it shows.
        DesktopWindow window ({ &list }, 600, 200);
        ASSERT_TRUE (giveFocus (list)) << c.keys;
        for (const auto& key : c.presses)
            EXPECT_TRUE (pressKey (list, key)) << c.keys;
        ASSERT_EQ (devices().getNumChildren(), 1) << c.keys;
        EXPECT_EQ (devices().getChild (0)[IDs::midiInputIdentifier].toString(), c.connectedInput) << c.keys;
        // The chosen row is lit as under the pointer.
        const auto rows = list.getNumSelectedRows();
        // The list may have no component for a row that is out of view; the cast then gives null
        // and the row is skipped.
        for (int row = 0; row < list.getNumRows(); ++row)
            if (auto* shown = dynamic_cast<PreviousConnectionComponent*> (list.getComponentForRowNumber (row)))
            {
                // In the layout checked above, (10, 10) lies inside the box but left of and above
                // the picture, so it shows the plain background.
                const auto image = paintComponent (*shown);
                const bool lit = rows > 0 && list.isRowSelected (row);
                EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (lit ? 0xff323232 : 0xff1e1e1e)) << c.keys << " row " << row;
            }
    }
}
} // namespace
