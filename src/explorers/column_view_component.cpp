/*
 * Turns changes of the page's EXPLORE node and of DEVICES into a deferred update of what the
 * column shows. The listener callbacks filter the changes and call triggerAsyncUpdate, which
 * merges several changes into one handleAsyncUpdate. That points the panels at a path, a device
 * and a file system, then calls resized, which places the children and hides those without room.
 * The panels are reached through ColumnDevicePanels alone, so the factory can supply another set.
 */
#include "explorers/column_view_component.h"

#include <algorithm>

#include "base/thread_checks.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "ui/widgets/has_hue.h"

namespace
{
// The data sources of the explore page's data-source selector.
enum DataSource
{
    // These numbers are the values read from EXPLORE's "dataSource", so they must match what is
    // stored there. A missing property reads as 0 or -1, which matches no source.
    samplesOnFileSystem = 1,
    presetsOnFileSystem = 2,
    projects = 3,
    soundBanks = 4,
    presetSlots = 5,
    sampleSlots = 6
};

// The "targetMachine" value that means the computer; any other value, 0 included, selects the
// device side.
constexpr int computerMachine = 1;

void setHueOf (juce::Component& component, int hue)
{
    // A panel that is no HasHue is left as it is, so a panel set may use plain components.
    if (auto* tinted = dynamic_cast<HasHue*> (&component))
        tinted->setHue (hue);
}

// Keeps a tiny column from giving negative sizes: a width of 3 less a margin of 4 becomes 0, not
// -1.
juce::Rectangle<int> clampedBounds (int x, int y, int w, int h)
{
    return { x, y, std::max (0, w), std::max (0, h) };
}

// A child given no room is hidden too: sized to nothing it would stay a Tab stop, and its keys
// would act unseen (Return on the device panel's "+" made folders while the computer was shown).
void place (juce::Component& child, juce::Rectangle<int> area)
{
    child.setBounds (area);
    // isEmpty is true when either side is 0, so a panel with width but no height is hidden as
    // well.
    child.setVisible (! area.isEmpty());
}
} // namespace

ColumnViewComponent::ColumnViewComponent (juce::ValueTree columns, int index, const juce::WildcardFileFilter* fileFilter,
                                          juce::ValueTree devices, juce::ValueTree audioPreview, FerrinApiIfc& api,
                                          juce::ValueTree explore, ListingCache& listingCache, SlotClipboard& projectClipboard,
                                          SlotClipboard& soundBankClipboard, LastSelectedFile& lastSelectedFile,
                                          const ColumnDevicePanelsFactory& makePanels)
    : exploreTree (std::move (explore)), columnTree (IDs::COLUMN), devicesTree (std::move (devices)), columnIndex (index)
{
    setComponentID ("ExplorerColumn" + juce::String (columnIndex));
    // Copies of a ValueTree share one node, so the panels also see the properties set on
    // columnTree below.
    panels = makePanels ({ columnIndex, columnTree, devicesTree, api, listingCache, projectClipboard, soundBankClipboard,
                           lastSelectedFile });

    columnTree.setProperty (IDs::dataSource, static_cast<int> (exploreTree.getProperty (IDs::dataSource, 0)), nullptr);
    columnTree.setProperty (IDs::targetMachine, static_cast<int> (exploreTree.getProperty (IDs::targetMachine, 0)), nullptr);
    // Appended only after both properties are set, so listeners on COLUMNS meet a node that
    // already has them.
    columns.appendChild (columnTree, nullptr);

    addAndMakeVisible (panels->getMachinePanel());
    setHueOf (panels->getMachinePanel(), 2);

    if (columnIndex == 0)
    {
        computerBrowser = std::make_unique<ComputerFileBrowserComponent> (
            ComputerFileBrowserComponent::columnFlags, juce::File::getSpecialLocation (juce::File::userDesktopDirectory), fileFilter,
            nullptr, "Browser: " + juce::String (columnIndex), columnIndex, columnTree, audioPreview, api, exploreTree,
            lastSelectedFile);
        computerBrowser->setComponentID ("ComputerFileBrowser");
        addAndMakeVisible (*computerBrowser);
        computerBrowser->setHue (6);
    }

    addAndMakeVisible (panels->getSoundBankPanel());
    addAndMakeVisible (panels->getProjectPanel());
    sharedSamplesWarning.setComponentID ("SharedSamplesWarning");
    addAndMakeVisible (sharedSamplesWarning);

    // 0 is not the computer's value, so the left column starts outside computer mode until a
    // target is chosen. This comes before addListener, so the column does not react to its own
    // reset.
    exploreTree.setProperty (IDs::targetMachine, 0, nullptr);
    exploreTree.addListener (this);
    devicesTree.addListener (this);
}

ColumnViewComponent::~ColumnViewComponent()
{
    // An update still pending at this point is dropped by AsyncUpdater's own destructor.
    devicesTree.removeListener (this);
    exploreTree.removeListener (this);
}

void ColumnViewComponent::setTargetMachine (int deviceIndex)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A missing property also reads as 0, so without the second test a first target of 0 would
    // never be written.
    if (static_cast<int> (columnTree.getProperty (IDs::targetMachine)) != deviceIndex
        || ! columnTree.hasProperty (IDs::targetMachine))
        columnTree.setProperty (IDs::targetMachine, deviceIndex, nullptr);
}

void ColumnViewComponent::setFileFilter (const juce::WildcardFileFilter* newFilter, const juce::String& pattern)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (computerBrowser != nullptr)
        computerBrowser->setFileFilter (newFilter);
    // Sent in the right column too, which has no computer browser but does have both slot tables.
    panels->setSlotFilePattern (pattern);
}

bool ColumnViewComponent::isDevicesOrAbove (const juce::ValueTree& tree) const
{
    // isAChildOf looks up through all levels, so this holds for DEVICES and its ancestors, but not
    // for the DEVICE nodes below it.
    return tree == devicesTree || devicesTree.isAChildOf (tree);
}

bool ColumnViewComponent::isComputerMode() const
{
    // The right column never enters computer mode. In the left one a missing "targetMachine"
    // counts as the computer.
    return columnIndex == 0 && static_cast<int> (exploreTree.getProperty (IDs::targetMachine, computerMachine)) == computerMachine;
}

void ColumnViewComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (tree == devicesTree)
        return;
    if (tree.hasType (IDs::DEVICE))
    {
        // Only "connected" turning true starts an update. The update runs later on the message
        // thread, so file-system properties written after "connected" in the same callback are
        // still read.
        if (property == IDs::connected && static_cast<bool> (tree.getProperty (IDs::connected, false)))
            triggerAsyncUpdate();
        return;
    }
    if (tree != exploreTree)
        return;

    // A device starts at its root folder. This column is excluded from the callback for "cwd",
    // while other listeners still hear it.
    if (property == IDs::targetMachine && static_cast<int> (tree.getProperty (IDs::targetMachine, computerMachine)) != computerMachine)
        exploreTree.setPropertyExcludingListener (this, IDs::cwd, "/", nullptr);
    triggerAsyncUpdate();
}

// DEVICE nodes need no listener of their own: the DEVICES listener hears their changes.
void ColumnViewComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Adding a DEVICE starts nothing by itself; its "connected" turning true does.
    if (! isDevicesOrAbove (parent) && ! child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void ColumnViewComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // An unplugged device must not stay the panels' device even while EXPLORE keeps its values.
    if (! isDevicesOrAbove (parent) || child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void ColumnViewComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (! isDevicesOrAbove (parent))
        triggerAsyncUpdate();
}

void ColumnViewComponent::handleAsyncUpdate()
{
    const int source = exploreTree.getProperty (IDs::dataSource, -1);

    // Which panel shows, and whether at all, is laid down by resized.
    switch (source)
    {
        // The switch runs before the computer check, so the table's path and kind follow the data
        // source even while the computer browser is showing.
        case projects: panels->showProjectPath ("/projects", 0); break;
        case presetSlots: panels->showProjectPath ("/presets", 3); break;
        case sampleSlots: panels->showProjectPath ("/samples", 4); break;
        case soundBanks: panels->refreshSoundBanks(); break;
        default: break;
    }

    // In computer mode the panels keep the device they had; the next update outside it gives them
    // the current one.
    if (isComputerMode())
    {
        resized();
        return;
    }

    const auto device = devicesTree.getChild (0);
    // Without a device the index falls back to 0, which takes the panels off an unplugged unit.
    // Their file system is then left unchanged.
    const int deviceIndex = device.isValid() ? static_cast<int> (device.getProperty (IDs::deviceIndex, 0)) : 0;
    panels->setMachineTarget (deviceIndex);
    if (device.isValid())
    {
        // With both file systems, source 2 (presets) gives 2 and source 1 (samples) gives 1. A
        // device with only the raw one gives 2 for either, and one with neither gives 0.
        const bool sampleFs = device.getProperty (IDs::fsReadDir, false);
        const bool rawFs = device.getProperty (IDs::fsRawReadDir, false);
        // A device with both file systems keeps its presets on the raw one.
        const int fileSystem = (source == presetsOnFileSystem && rawFs) ? 2 : sampleFs ? 1
            : rawFs                                                                    ? 2
                                                                                       : 0;
        panels->setMachineFileSystem (fileSystem);
    }
    panels->setProjectDeviceIndex (deviceIndex);
    // setProjectDeviceIndex asks for a listing only when the index changed; this request covers
    // the same index.
    panels->refreshProjectTable();
    panels->setSoundBankDeviceIndex (deviceIndex);

    // Called directly because JUCE calls resized only when the size changes, and here only the
    // choice of panel may have.
    resized();
    repaint();
}

void ColumnViewComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Rectangle<int> none;
    auto& machinePanel = panels->getMachinePanel();
    auto& soundBankPanel = panels->getSoundBankPanel();
    auto& projectPanel = panels->getProjectPanel();

    // Only the sample slots show the warning.
    const int source = exploreTree.getProperty (IDs::dataSource, -1);
    if (isComputerMode() || source != sampleSlots)
        place (sharedSamplesWarning, none);

    if (isComputerMode())
    {
        // Starts 2 px above the column, where the parent clips it, and still ends at the bottom
        // edge: -2 + (h + 2) = h.
        if (computerBrowser != nullptr)
            place (*computerBrowser, clampedBounds (0, -2, w, h + 2));
        place (machinePanel, none);
        place (soundBankPanel, none);
        place (projectPanel, none);
        return;
    }

    // Leaves 2 px free at the left, right and top, and none at the bottom.
    const auto slotArea = clampedBounds (2, 2, w - 4, h - 2);
    switch (source)
    {
        case samplesOnFileSystem:
        case presetsOnFileSystem:
            place (machinePanel, clampedBounds (0, -2, w - 1, h + 2));
            place (soundBankPanel, none);
            place (projectPanel, none);
            break;
        case projects:
        case presetSlots:
            place (projectPanel, slotArea);
            place (machinePanel, none);
            place (soundBankPanel, none);
            break;
        case sampleSlots:
        {
            auto& message = sharedSamplesWarning.getMessage();
            // The width has to be set before the text height is read, because the height depends
            // on where the lines wrap.
            message.setSize (std::max (0, (w - 4) - 40), 1);
            const int wanted = message.getTextHeight() + (sharedSamplesWarning.getTitle().getText().isEmpty() ? 22 : 38);
            // In a column under 2 px this goes negative: every child then gets zero height.
            const int b = std::min (wanted, h - 2);
            // With h = 400 and b = 68 the warning runs from 331 to 400 and the project panel from
            // 2 to 332. They overlap by 1 px, where the warning is on top because it was added
            // last. In a short column b takes all the height, and the project panel is hidden.
            place (sharedSamplesWarning, clampedBounds (2, 2 + (h - 2 - b) - 1, w - 4, b + 1));
            place (projectPanel, clampedBounds (2, 2, w - 4, h - 2 - b));
            place (machinePanel, none);
            place (soundBankPanel, none);
            break;
        }
        case soundBanks:
            place (soundBankPanel, slotArea);
            place (machinePanel, none);
            place (projectPanel, none);
            break;
        default:
            // No data source yet: the children keep their places, and no panel shows.
            for (auto* panel : { &machinePanel, &soundBankPanel, &projectPanel })
                panel->setVisible (false);
            return;
    }
    // Reached only with a device-side source: the computer branch and the default case have
    // returned before this.
    if (computerBrowser != nullptr)
        place (*computerBrowser, none);
}
