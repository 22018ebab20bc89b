#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/device_info_component.h"
#include "pages/warning_strip.h"
#include "services/update_checker.h"
#include "ui/widgets/action_button.h"

class FerrinApiIfc;
class FerrinQueueListBox;
class LabelSeparatorBar;
class ListingCache;
class MainMenuComponent;
class PageViewer;

// The screen of the connected device: from the top the firmware warning strip (only for firmware
// with the old read methods), the information header, the main menu, and a vertically resizable
// area of the page viewer, the "Ferrins" bar and the job queue. It owns KEEPINVIEW, which mirrors
// the user setting "keep_active_in_view", and covers itself with a "Ferrin update needed" notice
// while the device belongs to no known product family. Built once at start-up. Message thread only.
class DeviceView : public juce::Component,
                   public juce::ValueTree::Listener,
                   public juce::AsyncUpdater,
                   public UpdateChecker::Listener
{
public:
    // A rounded dark button in the header that offers a newer OS. Nothing starts the check that would
    // show it, so it stays hidden.
    class UpdateButton : public juce::Button
    {
    public:
        explicit UpdateButton (const juce::String& name) : juce::Button (name) {}

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // Covers the view below its top 32 pixels while the device is not fully supported; "OK" drops
    // the device and opens the maker's support page.
    class NotYetSupportedOverlayComponent : public juce::Component
    {
    public:
        NotYetSupportedOverlayComponent();
        void paint (juce::Graphics&) override;
        void resized() override;

        ActionButton okButton { "OK" };
    };

    DeviceView (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache, juce::ApplicationProperties& settings,
                UpdateChecker& updateChecker);
    ~DeviceView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    // On the check's thread, unlike the rest: the offer is taken over on the message thread.
    void onUpdatesAvailable (UpdateChecker::ProductData data) override;
    void onUpdateCheckFinished() override {}

    bool isProductFamilyKnown();

    // The parts, for tests and the screenshots.
    WarningStrip& getWarningStrip() noexcept { return warningStrip; }
    DeviceInfoComponent& getHeader() noexcept { return header; }
    MainMenuComponent& getMainMenu() noexcept { return *mainMenu; }
    PageViewer& getPageViewer() noexcept { return *pageViewer; }
    FerrinQueueListBox& getQueueView() noexcept { return *queueView; }
    LabelSeparatorBar& getQueueHeaderBar() noexcept { return *queueHeaderBar; }
    UpdateButton& getUpdateButton() noexcept { return updateButton; }
    NotYetSupportedOverlayComponent* getOverlay() noexcept { return overlay.get(); }
    juce::ValueTree getKeepInView() const { return keepInView; }

    // Where "OK" of the overlay sends the user.
    static juce::String supportPageLink();
    // Opens a web link; the no-shell launcher unless a test puts a stand-in here.
    std::function<bool (const juce::String& link)> openLink;

private:
    void dismissOverlay();
    void startUpdate();

    juce::String updateVersionName, updateLink, updateDownloadUrl;
    UpdateButton updateButton { "Update" };
    juce::ValueTree tree, devices, currentPage;
    FerrinApiIfc& api;
    std::unique_ptr<MainMenuComponent> mainMenu;
    std::unique_ptr<PageViewer> pageViewer;
    std::unique_ptr<FerrinQueueListBox> queueView;
    juce::StretchableLayoutManager layout;
    std::unique_ptr<LabelSeparatorBar> queueHeaderBar;
    DeviceInfoComponent header;
    UpdateChecker ownUpdateChecker;
    WarningStrip warningStrip;
    juce::ApplicationProperties& settings;
    juce::ValueTree keepInView { "KEEPINVIEW" };
    std::unique_ptr<NotYetSupportedOverlayComponent> overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceView)
};
