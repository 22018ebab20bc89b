// A device with a sample and a raw file system: the device explorer takes computer samples while it
// shows the sample file system and presets while it shows the raw one.
#include <gtest/gtest.h>

#include "device_explorer_fixture.h"
#include "explorers/file_list.h"
#include "tests/jobs/scratch_folder.h"

namespace
{
using Details = juce::DragAndDropTarget::SourceDetails;

class DeviceExplorerBothFileSystemsTest : public DeviceExplorerTest
{
protected:
    // Puts a real one-byte file into the scratch folder and describes it with the file list's own
    // function, so the panel gets its drag text in the form the list makes.
    juce::String computerList (const juce::String& name)
    {
        const auto file = scratch.folder.getChildFile (name);
        file.replaceWithText ("x");
        return FileList::describeComputerFiles (scratch.folder, { file });
    }

    ScratchFolder scratch;
    juce::Component computerTable;
};

TEST_F (DeviceExplorerBothFileSystemsTest, TheShownFileSystemDecidesBetweenSamplesAndPresets)
{
    // Added before makePanel, which would otherwise add a device with sample file system methods
    // only. With both sets of methods present, the shown file system is what decides.
    addDevice (device, { IDs::fsReadDir, IDs::fsRawReadDir, "fsWriteFile", "fsRawWriteFile", IDs::fsRawOpenFileWriter });
    makePanel();
    computerTable.setName ("Local Machine");
    struct Case
    {
        int fileSystem;
        const char* file;
        bool accepted;
    };
    for (const auto& c : { Case { 1, "kick.wav", true }, Case { 1, "lead.pt-pst", false }, Case { 2, "kick.wav", false },
                           Case { 2, "lead.pt-pst", true } })
    {
        panel->setFileSystem (c.fileSystem);
        // Checked first, because a switch that did not take would make the answers below speak for
        // the wrong file system.
        ASSERT_EQ (panel->getFileSystem(), c.fileSystem);
        EXPECT_EQ (panel->isInterestedInDragSource (Details (computerList (c.file), &computerTable, {})), c.accepted)
            << c.file << " on file system " << c.fileSystem;
        // The file is already there: computerList made it for the check above.
        const auto path = scratch.folder.getChildFile (c.file).getFullPathName();
        EXPECT_EQ (panel->isFileDragAcceptable ({ path }), c.accepted) << c.file << " from outside on file system " << c.fileSystem;
    }
}
} // namespace
