/*
 * Tests put files under root, call makeBrowser and usually wait in scanned before using row
 * numbers, because the folder is read while messages are pumped. They steer the browser by setting
 * properties on the shared value trees, and read the outcome from the vectors in api, which keep
 * the order of the calls.
 */
#pragma once

// A computer browser over a scratch folder tree, with a facade that records the arguments of the
// calls the browser and its table make.
#include <memory>
#include <tuple>
#include <vector>

#include "explorers/computer_file_browser_component.h"
#include "state/identifiers.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/look_and_feel_test.h"
#include "tests/jobs/scratch_folder.h"

class ArgumentFacade : public ferrin::testing::RecordingFacade
{
public:
    void copy (const Locurl& source, const Target& target) override { copies.emplace_back (source, target); }
    void upload (int device, std::string devicePath, std::string computerPath, bool several) override
    {
        uploads.emplace_back (device, devicePath, computerPath, several);
    }
    void splitAudioChannels (Locurl file) override { splits.push_back (file); }
    void sumAudioChannels (Locurl file) override { sums.push_back (file); }

    std::vector<std::pair<Locurl, Target>> copies;
    std::vector<std::tuple<int, std::string, std::string, bool>> uploads;
    std::vector<Locurl> splits, sums;
};

class ComputerBrowserTest : public ferrin::testing::LookAndFeelTest
{
protected:
    ComputerBrowserTest()
    {
        root = scratch / "root";
        root.createDirectory();
    }

    ~ComputerBrowserTest() override
    {
        // On destruction the browser takes its listeners off api, so it has to go while api still
        // exists.
        browser.reset();
    }

    // Assigning over a live browser would build the new one before destroying the old, with both
    // attached to the same api and trees; reset browser first.
    void makeBrowser (const juce::File& initial, const juce::WildcardFileFilter* filter = nullptr, int cappedIntervalMs = 5000,
                      int selectionId = 1)
    {
        browser = std::make_unique<ComputerFileBrowserComponent> (ComputerFileBrowserComponent::columnFlags, initial, filter, nullptr,
                                                                  juce::String (selectionId), selectionId, column, audioPreview, api,
                                                                  explore, selection, cappedIntervalMs);
        browser->setSize (640, 400);
    }

    // Waits until the listing shows the folder with the given number of rows.
    bool scanned (int rows)
    {
        // All three conditions matter: the table can lag behind a finished listing. Rows counts
        // what passes the filter, so a.wav and b.txt under "*.wav" need 1.
        return ferrin::testing::pumpUntil ([&] {
            return ! browser->getListing().isStillLoading() && browser->getListing().getNumFiles() == rows
                && browser->getTable().getShownRowCount() == rows;
        });
    }

    int rowOf (const juce::String& name)
    {
        auto& listing = browser->getListing();
        for (int i = 0; i < listing.getNumFiles(); ++i)
            if (listing.getFile (i).getFileName() == name)
                return i;
        // Also the result for a name that is not valid UTF-8, whose row yields an empty File.
        return -1;
    }

    juce::File makeFile (const juce::String& name, const juce::String& content = "x")
    {
        auto file = root.getChildFile (name);
        // Lets a name carry a sub-folder: "inner/deep.wav" creates root/inner first.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    ScratchFolder scratch;
    juce::File root;
    // Copies of a ValueTree share one node, so a property set here reaches the browser.
    juce::ValueTree column { IDs::COLUMN }, audioPreview { IDs::AUDIOPREVIEW }, explore { IDs::EXPLORE };
    ArgumentFacade api;
    LastSelectedFile selection;
    std::unique_ptr<ComputerFileBrowserComponent> browser;
};
