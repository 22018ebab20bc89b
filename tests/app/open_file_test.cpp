/*
 * Checks how openFileInTree turns a path into changes of the state tree: the page number in
 * CURRENTPAGE, and the path details in EXPLORE and the first COLUMN. The path passes through a
 * chain of conditions: it must name an existing file, of a supported kind, of the connected
 * device's family. Each test stops at one condition or gets through them all. The files are real
 * ones in a scratch folder, and the log is captured for each test.
 */
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "base/utf8_text.h"
#include "state/identifiers.h"
#include "testing/log_capture.h"

namespace
{
class OpenFileTest : public ::testing::Test
{
protected:
    // addStateTreeChildren has to come first, because the lookups below need COLUMNS and
    // CURRENTPAGE to exist. EXPLORE and one COLUMN are added by hand because no pages are built
    // here to add them.
    OpenFileTest()
    {
        addStateTreeChildren (tree, nullptr);
        tree.appendChild (juce::ValueTree (IDs::EXPLORE), nullptr);
        tree.getChildWithName (IDs::COLUMNS).appendChild (juce::ValueTree (IDs::COLUMN), nullptr);
        // The tested outcomes are pages 0 and 2, so reading 7 means that the page was left alone.
        tree.getChildWithName (IDs::CURRENTPAGE).setProperty (IDs::page, 7, nullptr); // to see changes
        folder.createDirectory();
    }
    ~OpenFileTest() override { folder.deleteRecursively(); }

    // Every file gets the same text, so only the name can tell the kinds apart.
    juce::File make (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText ("content");
        return file;
    }

    // Devices add up over several calls, so a test that changes device within its body clears
    // DEVICES first.
    void connectDevice (int productType)
    {
        tree.getChildWithName (IDs::DEVICES)
            .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::productType, productType }, { IDs::transportProtocol, "MIDI" } }), nullptr);
    }

    int page() const { return tree.getChildWithName (IDs::CURRENTPAGE)[IDs::page]; }
    juce::ValueTree explore() const { return tree.getChildWithName (IDs::EXPLORE); }
    juce::ValueTree column() const { return tree.getChildWithName (IDs::COLUMNS).getChild (0); }

    // createTempFile only picks an unused name. The constructor body makes the directory.
    juce::File folder { juce::File::createTempFile ("open file") };
    juce::ValueTree tree { IDs::TREE };
    ferrin::testing::ScopedLogCapture log;
};

TEST_F (OpenFileTest, AMissingPathAFolderOrNothingChangeNothingAndLogNothing)
{
    // With a matching device present, the path alone can be the reason that nothing happens.
    connectDevice (39);
    for (const auto& path : { juce::String(), folder.getChildFile ("missing.mr2prj").getFullPathName(), folder.getFullPathName() })
        openFileInTree (tree, path);
    EXPECT_EQ (page(), 7);
    EXPECT_TRUE (log.sink().lines().empty());
}

TEST_F (OpenFileTest, AnUnsupportedKindIsLoggedWithThePathAsReceived)
{
    const auto file = make ("kick.wav");
    openFileInTree (tree, file.getFullPathName());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Tried to open Ferrin with unsupported file format: " + file.getFullPathName().toStdString()));
    // No device is connected, yet the page stays at 7 and does not go to 0, so the kind is checked
    // before the device.
    EXPECT_EQ (page(), 7);
}

TEST_F (OpenFileTest, AFileOfTheDevicesFamilyLeadsToTheExplorePage)
{
    struct Case
    {
        // The extension carries both the family and the kind: mr2prj on product type 39 matches
        // mr2 and gives data source 3, while mr2snd gives 4.
        const char* name;
        int productType;
        int dataSource;
    };
    // Product type 39 (a Marlin II) is family mr2, 24 (an Osprey) oy.
    const Case cases[] { { "song.mr2prj", 39, 3 }, { "bank.mr2snd", 39, 4 }, { "lead.oypst", 24, 2 } };
    for (const auto& c : cases)
    {
        // Otherwise the mr2 device of the earlier rounds would still be there when the oy file is
        // opened.
        tree.getChildWithName (IDs::DEVICES).removeAllChildren (nullptr);
        connectDevice (c.productType);
        const auto file = make (c.name);
        openFileInTree (tree, file.getFullPathName());
        // From the second round on the page is already 2, so there the data source and the paths
        // show the effect of the call.
        EXPECT_EQ (page(), 2) << c.name;
        EXPECT_EQ ((int) explore()[IDs::dataSourceFromDoubleClick], c.dataSource) << c.name;
        EXPECT_EQ (explore()[IDs::doubleClickedFilePath].toString(), file.getFullPathName());
        EXPECT_EQ (column()[IDs::computerSideSelectAfterRefresh].toString(), file.getFullPathName());
        EXPECT_EQ (column()[IDs::computercwd].toString(), folder.getFullPathName());
    }
}

TEST_F (OpenFileTest, AFileNameThatIsNotUtf8KeepsItsBytesThroughout)
{
    // As a second launch hands it over: the bytes of a name holding half a surrogate pair.
    const auto path = folder.getFullPathName().toStdString() + "/half \xed\xa0\x80 pair.mr2prj";
    // The file is created under the same raw bytes. If the call changed them on the way, it would
    // find no file and the page would stay at 7.
    juce::File (*stringHoldingBytes (path)).replaceWithText ("content");
    connectDevice (39);
    openFileInTree (tree, *stringHoldingBytes (path));
    EXPECT_EQ (page(), 2);
    // Compared as bytes, so a replaced character cannot pass unnoticed.
    EXPECT_EQ (explore()[IDs::doubleClickedFilePath].toString().toStdString(), path);
    EXPECT_EQ (column()[IDs::computerSideSelectAfterRefresh].toString().toStdString(), path);
    EXPECT_EQ (column()[IDs::computercwd].toString(), folder.getFullPathName());
}

TEST_F (OpenFileTest, AnotherFamilyOrNoDeviceOnlyGoesToTheFirstPage)
{
    const auto file = make ("song.mr2prj");
    openFileInTree (tree, file.getFullPathName());
    EXPECT_EQ (page(), 0);
    EXPECT_FALSE (explore().hasProperty (IDs::doubleClickedFilePath));

    // The first half left the page at 0, which is also what the second half expects, so it is set
    // back to 7 to make the change visible.
    tree.getChildWithName (IDs::CURRENTPAGE).setProperty (IDs::page, 7, nullptr);
    connectDevice (24);
    openFileInTree (tree, file.getFullPathName());
    EXPECT_EQ (page(), 0);
    EXPECT_FALSE (column().hasProperty (IDs::computerSideSelectAfterRefresh));
}

TEST_F (OpenFileTest, MissingExploreAndColumnNodesAreSkipped)
{
    // The page change must not depend on the nodes that receive the path.
    tree.removeChild (explore(), nullptr);
    tree.getChildWithName (IDs::COLUMNS).removeAllChildren (nullptr);
    connectDevice (39);
    openFileInTree (tree, make ("song.mr2prj").getFullPathName());
    EXPECT_EQ (page(), 2);
}

TEST_F (OpenFileTest, ARelativePathIsTakenFromTheWorkingFolder)
{
    connectDevice (39);
    const auto file = make ("rel.mr2prj");
    // The working directory belongs to the whole process, so it is put back straight after the
    // call, before the fixture deletes the folder.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    openFileInTree (tree, "rel.mr2prj");
    previous.setAsCurrentWorkingDirectory();
    EXPECT_EQ (page(), 2);
    // The tree receives the full path, not the relative one passed in.
    EXPECT_EQ (explore()[IDs::doubleClickedFilePath].toString(), file.getFullPathName());
}
} // namespace
