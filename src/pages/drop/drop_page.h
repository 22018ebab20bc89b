#pragma once

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "explorers/task_subscriptions.h"
#include "jobs/background_drop_work.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/message_thread_slices.h"
#include "pages/drop/drop_routing.h"
#include "ui/widgets/small_label.h"

// The device view's page for files dropped from the desktop: an OS image becomes an OS upgrade, a
// SysEx file the device cannot take that way opens the legacy SysEx page, device files and (on
// devices that keep samples in slots) audio files go into the first free data slots, and anything
// else goes to the facade's special-file handling with the "DEVICE FOLDER" destination. Files it
// does not take tint it red with the reason, during the drag and for a while after a drop. Message
// thread only.
class DropPage : public juce::Component,
                 public juce::FileDragAndDropTarget,
                 public juce::ValueTree::Listener,
                 public ListingCacheIfc::Listener,
                 public FerrinApiIfc::Listener,
                 public FerrinTask::Listener
{
public:
    DropPage (juce::ValueTree devices, juce::ValueTree legacySyx, FerrinApiIfc& api, juce::ValueTree mainView, ListingCacheIfc& listingCache);
    ~DropPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing) override;

    void taskAdded (std::shared_ptr<FerrinTask> task) override;
    void taskRemoved (std::shared_ptr<FerrinTask> task) override;
    void statusChanged (std::shared_ptr<FerrinTask> task) override;

    bool areFilesSupported (const juce::StringArray& paths) const;
    juce::String getAcceptedExtensionsText() const;
    // The centred status line as painted now.
    juce::String getStatusText() const;

    SmallLabel& getDeviceFolderLabel() noexcept { return deviceFolderLabel; }
    juce::TextEditor& getDeviceFolderEditor() noexcept { return deviceFolderEditor; }
    bool isTinted() const noexcept { return ! filesSupported || dragHovering; }

    // How long a refused drop keeps the page red with the reason; tests shorten it.
    void setRefusalShownMs (int milliseconds) noexcept { refusalShownMs = milliseconds; }

    // A dropped folder is still being walked, or dropped files are still being sent.
    bool isHandlingDrop() const { return walks.isBusy() || sends.isBusy(); }

private:
    // Where a drop's files go, in order; in slices when there are many.
    struct SlotCounters
    {
        int sound = 0, project = 0, sample = 0;
        // Files that found no empty slot: the first by name, and how many.
        juce::String firstRefused;
        int refused = 0;
        // Files not sent because their names hold control characters.
        int controlCharacters = 0;
        juce::String firstControlCharacters;
    };
    // What the user is told, once per drop, of the files it did not send; empty when it sent all.
    // `leftOut` holds what the walks of dropped folders left out, one text each.
    static juce::String notSentText (const SlotCounters& counters, int dropped, const juce::StringArray& leftOut);
    void sendDropped (juce::Array<juce::File> toSend, int droppedOnDevice, juce::StringArray leftOut);
    void refresh();
    void sendFile (const juce::File& file, SlotCounters& counters);
    // False when no empty slot was found.
    [[nodiscard]] bool sendToSlot (const juce::File& file, FileKind kind, int& counter);

    bool supportsDataWrite() const;
    bool supportsSampleWrite() const;
    bool supportsRawWrite() const;
    bool hasSampleSlots() const;
    bool isWriteOnlyDevice() const;
    static bool supportsOsUpgrade (const juce::ValueTree& device);
    juce::ValueTree firstDevice() const { return devices.getChild (0); }

    int deviceIndex = -1;
    bool filesSupported = true;
    bool dragHovering = false;
    juce::ValueTree devices, legacySyx, mainView;
    SmallLabel deviceFolderLabel { "DEVICE FOLDER" };
    juce::TextEditor deviceFolderEditor;
    const std::vector<juce::Identifier> dataWriteMethods { "dataWriteWritePartial" };
    const std::vector<juce::Identifier> sampleWriteMethods { "fsWriteFile" };
    const std::vector<juce::Identifier> rawWriteMethods { "fsRawWriteFile" };
    FerrinApiIfc& api;
    const juce::StringArray supportedExtensions;
    // The DEVICE node whose "osFile" upgrade was queued: a missed ping during the upgrade flips
    // "connected" of the same node, which must not queue the image a second time.
    juce::ValueTree osUpgradeNode;
    ListingCacheIfc& listingCache;

    // Slots this page has sent files to that the cached listings do not show in use yet: nothing
    // else lists their folders again, so a later drop would pick the same slot and fail. A claim
    // ends when a listing shows the slot taken, or when its upload ends without filling it.
    std::set<juce::String> claimedSlots;
    TaskSubscriptions claimedSlotTasks { *this };

    // Ends the showing of a refused drop.
    struct RefusalTimer : juce::Timer
    {
        std::function<void()> onTimer;
        void timerCallback() override
        {
            stopTimer();
            onTimer();
        }
    };
    RefusalTimer refusalTimer;
    int refusalShownMs = 4000;

    // Declared last: destroyed first, so no walk's result and no slice reaches a page half gone.
    MessageThreadSlices sends;
    BackgroundDropWork walks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropPage)
};
