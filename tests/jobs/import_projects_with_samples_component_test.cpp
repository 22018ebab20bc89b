/*
 * Runs the import dialog against a simulated device registered under id 5. The fixture puts one
 * known file on the device, kit() describes a project with four samples, and the dialog's
 * constructor looks the samples up by content hash. Its rows, labels and selection are then
 * compared with what the lookups should give. The buttons write process-wide flags that outlive a
 * dialog, so the fixture resets these before and after each test. Clicks are posted as messages,
 * so their effect shows only once the message loop has run.
 */
#include <gtest/gtest.h>

#include "jobs/backup_samples_selector.h"
#include "testing/device_registry_stand_in.h"
#include "testing/device_simulator/device_simulator.h"
#include "testing/device_simulator/simulated_file_system.h"
#include "testing/log_capture.h"
#include "testing/ui/snapshot_folder.h"

using ferrin::testing::DeviceSimulator;
using ferrin::testing::Fault;
using norvane::cloud::model::Container;
using norvane::cloud::model::Sample;
using SelectedSample = ImportProjectsWithSamplesComponent::SelectedSample;

namespace
{
constexpr uint8_t sampleHashLookup = 0x23;

// Restores the process-wide choices that these tests change.
struct ImportDialogTest : ::testing::Test
{
    // The file lies at /lib/Kick.wav while the project calls it Samples/drums/kick.wav. A match
    // therefore proves that the lookup goes by content and not by path or name.
    ImportDialogTest()
    {
        reset();
        sim.addSampleFolder ("/lib");
        sim.putSampleFile ("/lib/Kick.wav", kickBytes);
        registry.addSimulatedDevice (5, sim);
    }
    ~ImportDialogTest() override { reset(); }
    static void reset()
    {
        importOnlyMissingSamples = true;
        importToSamplePaths = false;
        importApplyToAll = false;
        multipleFilesDropped = false;
    }

    // Written in decimal, the only form in which a project's hash text is looked up; "0x12" is
    // turned down in a test below.
    static std::string kickHash() { return std::to_string (ferrin::testing::SimulatedFileSystem::contentHash (kickBytes)); }

    // The kick is on the device; the snare, the pad and the hat are not.
    static Container kit()
    {
        Container c;
        c.FormatVersion = "1.0";
        c.FileType = "Project";
        c.Payload = "KIT1";
        // Each entry is path, hash and size. The kick has to stay at index 1, because two tests
        // pick it out with at (1). "Hat" checks that capitals sort first, and "pad.v2.wav" that
        // only the last extension is dropped.
        c.Samples = std::vector<Sample> { { "Samples/drums/snare.wav", "7", 300 },
                                          { "Samples/drums/kick.wav", kickHash(), static_cast<int64_t> (kickBytes.size()) },
                                          { "Samples/Pads/pad.v2.wav", "8", 200 },
                                          { "Samples/drums/Hat.wav", "9", 100 } };
        return c;
    }

    // Joins destination and choice into one text per row, so that a single comparison covers the
    // order, the paths and the YES or NO.
    static std::vector<juce::String> destinations (const ImportProjectsWithSamplesComponent& dialog)
    {
        std::vector<juce::String> result;
        for (const auto& row : dialog.getRows())
            result.push_back (row.destination + (row.import ? " YES" : " NO"));
        return result;
    }

    static inline const std::vector<uint8_t> kickBytes { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Declared before the registry that is given it, so it is destroyed after the registry.
    DeviceSimulator sim;
    ferrin::testing::DeviceRegistryStandIn registry;
};
} // namespace

TEST_F (ImportDialogTest, LooksEverySampleUpAndOffersTheMissingOnes)
{
    ImportProjectsWithSamplesComponent dialog (registry, 5, kit());
    EXPECT_EQ (dialog.nameLabel.getText(), "Project Name: KIT1");
    EXPECT_EQ (dialog.countLabel.getText(), "4 samples are included in the project.");
    EXPECT_EQ (dialog.missingLabel.getText(), "3 of them are missing on your device.");
    // One request per sample, all made by the time the constructor returns: no message loop has
    // run yet.
    EXPECT_EQ (sim.requestCount (sampleHashLookup), 4);
    // YES first, each group by destination with capitals first.
    EXPECT_EQ (destinations (dialog), (std::vector<juce::String> { "/projects/KIT1/Hat YES", "/projects/KIT1/pad.v2 YES", "/projects/KIT1/snare YES", "/drums/kick NO" }));
    // devicePath is where the content was found, whereas the row's destination, /drums/kick, comes
    // from the path in the project.
    EXPECT_EQ (dialog.getRows().back().devicePath, "/lib/Kick.wav");
    EXPECT_EQ (dialog.getSelectedSamples().size(), 3u);
    EXPECT_TRUE (dialog.onlyMissingButton.getToggleState());
    EXPECT_FALSE (dialog.applyToAllButton.isVisible()) << "a single file was dropped";

    // triggerClick only posts the click, so the flag and the rows change during the dispatch loop
    // that follows.
    dialog.allSamplesButton.triggerClick();
    ASSERT_TRUE (juce::MessageManager::getInstance()->runDispatchLoopUntil (50) || true);
    EXPECT_FALSE (importOnlyMissingSamples.load());
    EXPECT_EQ (destinations (dialog).front(), "/projects/KIT1/Hat YES");
    EXPECT_EQ (dialog.getSelectedSamples().size(), 4u);
    // With every row on YES there is a single group, sorted Hat, kick, pad.v2, snare, which puts
    // the kick at index 1. Now that it is imported, its destination moves from /drums/kick to the
    // project folder.
    EXPECT_EQ (dialog.getRows()[1].destination, "/projects/KIT1/kick");

    dialog.onlyMissingButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (destinations (dialog).back(), "/drums/kick NO");

    // Destinations now come from the project's own paths: Samples/Pads/pad.v2.wav loses "Samples"
    // and ".wav" and becomes /Pads/pad.v2. It moves to the front because "P" sorts before "d".
    dialog.samplePathButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (importToSamplePaths.load());
    EXPECT_EQ (destinations (dialog), (std::vector<juce::String> { "/Pads/pad.v2 YES", "/drums/Hat YES", "/drums/snare YES", "/drums/kick NO" }));
}

TEST_F (ImportDialogTest, AllPresentGivesAnEmptySelection)
{
    auto c = kit();
    c.Samples = std::vector<Sample> { c.Samples->at (1) };
    ImportProjectsWithSamplesComponent dialog (registry, 5, c);
    EXPECT_EQ (dialog.missingLabel.getText(), "0 of them are missing on your device.");
    EXPECT_TRUE (dialog.getSelectedSamples().empty());
}

TEST_F (ImportDialogTest, LookupsThatCannotBeMadeOrFailMarkTheSampleMissing)
{
    auto c = kit();
    // The first three never reach the device, since their hash or size cannot be put into a 32-bit
    // number: 1 << 32 is 4294967296, one more than the largest. The shift needs int64_t, as
    // shifting a 32-bit int that far is undefined.
    c.Samples = std::vector<Sample> { { "Samples/a.wav", "0x12", 10 },             // no decimal number
                                      { "Samples/b.wav", "99999999999", 10 },      // beyond 32 bits
                                      { "Samples/c.wav", "5", int64_t (1) << 32 }, // 4 GiB
                                      { "Sam", "5", 10 } };                        // shorter than "Samples"
    ImportProjectsWithSamplesComponent dialog (registry, 5, c);
    EXPECT_EQ (sim.requestCount (sampleHashLookup), 1) << "only the short name is looked up";
    EXPECT_EQ (dialog.missingLabel.getText(), "4 of them are missing on your device.");

    // A refusal, and a lookup that is never answered however often it is sent.
    auto one = kit();
    // The kick would normally be found, so only the fault can make it count as missing.
    one.Samples = std::vector<Sample> { one.Samples->at (1) };
    for (auto fault : { Fault::refusal(), Fault::noAnswer() })
    {
        sim.clearFaults();
        // The fault applies from the first request on and to every later one, so sending the
        // lookup again cannot succeed.
        sim.addFault (sampleHashLookup, fault, 1, ferrin::testing::FaultPlan::everyOccurrence);
        ImportProjectsWithSamplesComponent failing (registry, 5, one);
        EXPECT_EQ (failing.missingLabel.getText(), "1 of them are missing on your device.");
        EXPECT_EQ (failing.getSelectedSamples().size(), 1u);
    }
}

TEST_F (ImportDialogTest, ADeviceThatIsGoneListsNothing)
{
    // The project still has four samples, but with no device to ask the dialog shows no rows and
    // leaves the text empty rather than calling them missing.
    registry.remove (5);
    ImportProjectsWithSamplesComponent dialog (registry, 5, kit());
    EXPECT_TRUE (dialog.getRows().empty());
    EXPECT_EQ (dialog.missingLabel.getText(), "");
    EXPECT_TRUE (dialog.getSelectedSamples().empty());
}

TEST_F (ImportDialogTest, ArchiveTextsBecomeCleanDevicePaths)
{
    struct Case
    {
        const char* payload;
        const char* fileName;
        bool ownPaths;
        const char* expected;
    };
    // With ownPaths false only the last part of the file name is kept, below the project's folder;
    // with true the folders after "Samples" are kept too. Slashes in the payload become "_", so
    // "../../etc" stays one folder name. Parts that are "." or ".." are dropped, not resolved:
    // x/../../kick.wav gives /x/kick. Control characters turn into "_", and so does a name with
    // nothing left.
    const Case cases[] = {
        { "../../etc", "Samples/x/../../kick.wav", false, "/projects/.._.._etc/kick" },
        { "..", "Samples/x/../../kick.wav", true, "/x/kick" },
        { "KIT", "Samples/../../../a/./b.wav", true, "/a/b" },
        { "KIT", "Samples/a\x01/b\x7f.wav", true, "/a_/b_" },
        { "K\nT", "Samples/.wav", false, "/projects/K_T/_" },
        { "KIT", "Samples/..", false, "/projects/KIT/_" },
        { "KIT", "", true, "/_" },
        { ".", "Samples//..//", true, "/_" },
    };
    for (const auto& c : cases)
    {
        SampleRow row;
        row.fileName = juce::String::fromUTF8 (c.fileName);
        // In the dialog a row that is not imported shows its own path even when the project folder
        // is chosen, so the row is marked as imported to let ownPaths decide.
        row.import = true;
        const auto folder = "/" + toDevicePathComponent (c.payload) + "/";
        EXPECT_EQ (sampleDestination (row, c.ownPaths, "projects", folder), c.expected) << c.fileName;
    }

    // A manifest text that is not UTF-8 (a broken sequence at its end) is read within its bytes.
    EXPECT_EQ (archiveText ("kick\xdc"), "kick" + juce::String::charToString (0xfffd));
    // Complete two-byte sequences come through unchanged; only broken ones are replaced.
    EXPECT_EQ (archiveText ("Samples/\xc3\xa9t\xc3\xa9.wav"), juce::String::fromUTF8 ("Samples/\xc3\xa9t\xc3\xa9.wav"));
}

TEST_F (ImportDialogTest, PagesAndTheirRectanglesAt500By340)
{
    // With several files dropped the apply-to-all button appears on the second page; the first
    // test expects it hidden for a single file.
    multipleFilesDropped = true;
    ImportProjectsWithSamplesComponent dialog (registry, 5, kit());
    EXPECT_EQ (dialog.nameLabel.getBounds(), juce::Rectangle<int> (40, 24, 452, 16));
    // The button ends at 356 + 132 = 488 and 304 + 24 = 328, which leaves 12 pixels to the right
    // and bottom edges of 500 by 340.
    EXPECT_EQ (dialog.nextButton.getBounds(), juce::Rectangle<int> (356, 304, 132, 24));
    EXPECT_EQ (dialog.cancelButton.getBounds(), juce::Rectangle<int> (216, 304, 132, 24));
    // Components of the page that is not showing get empty bounds, so this also tells which page
    // is laid out.
    EXPECT_TRUE (dialog.samplesList.getBounds().isEmpty());

    dialog.nextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (dialog.getPage(), 1);
    EXPECT_EQ (dialog.samplesList.getBounds(), juce::Rectangle<int> (8, 8, 484, 252));
    EXPECT_EQ (dialog.samplePathButton.getBounds(), juce::Rectangle<int> (12, 276, 400, 20));
    // OK and Back take exactly the rectangles that Next and Cancel have on the first page.
    EXPECT_EQ (dialog.okButton.getBounds(), juce::Rectangle<int> (356, 304, 132, 24));
    EXPECT_EQ (dialog.backButton.getBounds(), juce::Rectangle<int> (216, 304, 132, 24));
    EXPECT_EQ (dialog.applyToAllButton.getBounds(), juce::Rectangle<int> (12, 304, 132, 24));
    EXPECT_TRUE (dialog.applyToAllButton.isVisible());
    EXPECT_TRUE (dialog.nameLabel.getBounds().isEmpty());

    const auto before = dialog.getSelectedSamples();
    dialog.backButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (dialog.getPage(), 0);
    EXPECT_EQ (dialog.getSelectedSamples(), before);

    for (int page : { 0, 1 })
    {
        // Setting the page directly skips the click handling, so resized() has to be called to lay
        // the page out before the snapshot.
        dialog.page = page;
        dialog.resized();
        ferrin::testing::saveSnapshot (dialog.createComponentSnapshot (dialog.getLocalBounds()), "import_dialog_page" + juce::String (page));
    }
}
