#pragma once

#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/main_pages.h"
#include "services/update_checker.h"
#include "ui/click_focus_keeper.h"
#include "ui/hover_tooltip_window.h"
#include "ui/panels/footer_component.h"
#include "ui/shown_focus.h"
#include "ui/widgets/keyboard_focus_ring.h"

// The main window's content: the connect page (0) and the device view (1) side by side, one in view
// at a time, a footer along the bottom, and the legacy OS-upgrade page over everything once MAINVIEW
// "page" is 5. MAINVIEW "page" chooses the page; a device that connects brings the device view, one
// that disconnects or goes brings the connect page back and ends what the drops and copies made in
// the view are still planning (the queue stays). Only the page in view is visible, so that the
// keyboard never reaches a control of another; once it stands in place, the keyboard focus goes to
// its first control (FirstFocus). Tab passes over every control that is not shown within the
// window (ShownFocusTraverser). Message thread only.
class MainPageViewer : public ShownFocusScope,
                       public juce::ValueTree::Listener,
                       private juce::ChangeListener,
                       private juce::AsyncUpdater,
                       private juce::ComponentListener
{
public:
    static constexpr int footerHeight = 40;
    static constexpr int slideMs = 260;
    static constexpr const char* screenshotName = "FERRIN SCREENSHOT";
    static constexpr float screenshotWidth = 4500.0f;
    // Opens the About box from anywhere in the window.
    static juce::KeyPress aboutKey() { return juce::KeyPress (juce::KeyPress::F1Key); }

    MainPageViewer (juce::ValueTree tree, FerrinApiIfc& api, DevicePoller& poller, ListingCache& listingCache,
                    juce::ApplicationProperties& settings, bool osUpgradeNeedsConfirm,
                    std::unique_ptr<MainPageFactory> factory = std::make_unique<ApplicationPageFactory>(),
                    HttpClientFactory httpClients = {});
    ~MainPageViewer() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    // The window hands the focus to the viewer; the viewer hands it on to the page in view.
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // Renders this component at the width and writes it as "<name>.png" (numbered when taken) into
    // the user's Documents folder, which is created when missing. Returns the file, or none.
    juce::File saveScreenshot (const juce::String& name, float width);

    juce::Component& getPage (int index) const { return *pages[static_cast<size_t> (index)]; }
    FooterComponent& getFooter() { return footer; }
    juce::Component* getLegacyPage() const { return legacyPage.get(); }
    int getShownPage() const { return shownPage; }
    int getRequestedPage() const { return requestedPage; }
    UpdateChecker& getUpdateChecker() { return updateChecker; }
    const KeyboardFocusRing& getFocusRing() const { return focusRing; }
    const HoverTooltipWindow& getTooltips() const { return tooltips; }

private:
    void showPage();
    juce::Rectangle<int> pageBounds (int index) const;
    int pageAreaHeight() const;
    void setPageInView (int page);

    // Shows the page in view and hides the others once no slide moves them; then focuses the page
    // when it has changed since it last got the focus.
    void settlePages();
    void showOnlyPageOnTop();
    juce::Component* pageOnTop() const;
    bool isSliding() const;
    void focusPageOnTop();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void componentEnablementChanged (juce::Component&) override;
    void awaitFocus (juce::Component* control);

    std::unique_ptr<MainPageFactory> factory;
    FerrinApiIfc& api;
    std::vector<std::unique_ptr<juce::Component>> pages;
    FooterComponent footer;
    juce::ValueTree tree;
    juce::ValueTree mainView;
    juce::ValueTree devices;
    bool painted = false;
    int shownPage = 0;
    int requestedPage = 0;
    HoverTooltipWindow tooltips { *this, 1000 };
    std::unique_ptr<juce::Component> legacyPage;
    UpdateChecker updateChecker;
    KeyboardFocusRing focusRing;
    ClickFocusKeeper clickFocusKeeper { *this };
    bool focusPending = true;
    bool closing = false;
    // The control the viewer last gave the focus to in place of the page's first choice, which was
    // disabled then (Connect before a device is chosen): the first choice takes the focus from it
    // when it is enabled, unless the user has moved on.
    juce::Component::SafePointer<juce::Component> placedFocus, awaitedFocus;
};
