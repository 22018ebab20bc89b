/*
 * Lays out the connect page and joins its parts to the poller, the update checker, the API's tasks
 * and the main view. The constructor registers the listeners and the destructor takes them off
 * again, as the objects they are registered with can outlive the page. Update results arrive on
 * the checker's thread and are posted to the message thread before they touch a component. A
 * dropped OS file goes through the remembered connections to the connect function, which changes
 * the shared devices tree.
 */
#include "pages/connect/connect_to_device_page.h"

#include "base/file_name_kinds.h"
#include "base/thread_checks.h"
#include "services/ferrin_version.h"
#include "state/identifiers.h"
#include "ui/typeface_names.h"
#include "ui/unreadable_file_names.h"

namespace
{
const juce::Colour greyText (0xffa0a0a0);
constexpr int columnWidth = 612;
} // namespace

// Members are initialised in the order of their declaration, not of this list. The remembered
// connections are made from parts, devices, settings and poller, so those four have to stay
// declared before previouslyUsed.
ConnectToDevicePage::ConnectToDevicePage (juce::ValueTree devicesNode, juce::ValueTree mainViewNode, juce::ApplicationProperties& userSettings,
                                          DevicePoller& devicePoller, FerrinApiIfc& facade, bool osUpgradeNeedsConfirm,
                                          UpdateChecker& checker, const HttpClientFactory& httpClients, ConnectPageParts pageParts)
    : mainView (mainViewNode),
      devices (devicesNode),
      parts (std::move (pageParts)),
      settings (userSettings),
      poller (devicePoller),
      previouslyUsed (parts.makeRememberedConnections (devices, settings, poller)),
      updateChecker (checker),
      usagePing (makeHttpClient (httpClients)),
      endOverlay (osUpgradeNeedsConfirm),
      api (facade)
{
    updateChecker.addListener (this);
    usagePing.start();

    portSelector = parts.makePortSelector (devices);
    poller.addListener (portSelector.get());
    // The poller reports changes only: a page made after its last change starts from its lists.
    portSelector->midiDevicesChanged (poller);
    addAndMakeVisible (*portSelector);
    addAndMakeVisible (updateSwitch);
    updateSwitch.setHue (4);

    poller.addListener (previouslyUsed.get());
    previouslyUsed->midiDevicesChanged (poller);

    // Set before the page listens and without a notification, so showing the stored choice neither
    // saves it again nor starts a check.
    updateSwitch.setToggleState (updateCheckIsOn(), juce::dontSendNotification);
    updateSwitch.addListener (this);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (hintLabel);
    titleLabel.setFont (juce::Font (TypefaceNames::text45, 26.0f, juce::Font::plain));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setColour (SmallLabel::textColourId, juce::Colour (0xfff0f0f0));
    hintLabel.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
    hintLabel.setJustificationType (juce::Justification::topLeft);
    hintLabel.setBorderSize ({});
    hintLabel.setColour (SmallLabel::textColourId, greyText);
    troubleLabel.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
    troubleLabel.setColour (SmallLabel::textColourId, greyText);
    sysexLink.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe0a172));

    addAndMakeVisible (troubleLabel);
    addAndMakeVisible (sysexLink);
    sysexLink.onClick = [this] {
        // Set before the page number, so that whoever reacts to the page change already finds
        // where to return to.
        mainView.setProperty (IDs::previousPage, 0, nullptr);
        mainView.setProperty (IDs::page, 5, nullptr);
    };
    addAndMakeVisible (*previouslyUsed);

    // These three start hidden. They are added last to lie in front of the page's other
    // components, with the drop overlay on top.
    addChildComponent (banner);
    addChildComponent (endOverlay);
    addChildComponent (dropOverlay);

    if (updateCheckIsOn())
    {
        usagePing.send (makeUsagePingParameters());
        updateChecker.checkForUpdates ("Ferrin", ferrin::shownVersion);
    }

    api.addListener (this);
}

ConnectToDevicePage::~ConnectToDevicePage()
{
    api.removeListener (this);
    // A check that ends later no longer reaches the page; one that already posted finds no page.
    updateChecker.removeListener (this);
    usagePing.stop();
    // Both parts are still alive here and are destroyed only after this body, so they have to
    // leave the poller now.
    poller.removeListener (portSelector.get());
    poller.removeListener (previouslyUsed.get());

    // The tasks outlive the page.
    for (auto& followed : followedTasks)
        if (auto task = followed.lock())
            task->listeners.remove (this);
}

bool ConnectToDevicePage::updateCheckIsOn() const
{
    // The check counts as on when there is no settings file or the key has not been stored yet.
    auto* user = settings.getUserSettings();
    return user == nullptr || user->getBoolValue (updateCheckKey, true);
}

//==============================================================================
void ConnectToDevicePage::buttonClicked (juce::Button* button)
{
    auto* user = settings.getUserSettings();
    if (button == &updateSwitch)
    {
        // The new choice is stored before a check starts, because the handler of the result reads
        // it back from the settings. The ping goes out for both directions of the switch.
        const auto on = updateSwitch.getToggleState();
        if (user != nullptr)
            user->setValue (updateCheckKey, on);
        if (on)
            updateChecker.checkForUpdates ("Ferrin", ferrin::shownVersion);
        usagePing.send (makeUpdateCheckToggleParameters (on));
    }

    if (user != nullptr)
        user->saveIfNeeded();
}

void ConnectToDevicePage::onUpdatesAvailable (UpdateChecker::ProductData data)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // The checker's thread: the switch and the banner are for the message thread.
    juce::MessageManager::callAsync ([page = self, link = data.link] {
        auto* p = page.getComponent();
        if (p == nullptr)
            return;
        // Asked again on arrival, as the switch may have been turned off while the check ran; a
        // late result then slides the banner out instead of in.
        if (p->updateCheckIsOn())
        {
            p->banner.link = juce::URL (link);
            p->banner.slideIn();
        }
        else
        {
            p->banner.slideOut();
        }
    });
}

void ConnectToDevicePage::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    task->listeners.add (this);
    // Drops the tasks that have ended their life, so the list does not grow with each task added
    // while the page is open.
    followedTasks.erase (std::remove_if (followedTasks.begin(), followedTasks.end(), [] (const auto& t) { return t.expired(); }),
                         followedTasks.end());
    followedTasks.push_back (task);
}

void ConnectToDevicePage::statusChanged (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (task->type == FerrinTaskType::osUpgrade && task->status == FerrinTaskStatus::done)
        endOverlay.setVisible (true);
}

//==============================================================================
bool ConnectToDevicePage::isInterestedInFileDrag (const juce::StringArray& dragged)
{
    const auto files = UnreadableFileNames::readable (dragged);
    // Exactly one available device is required, so that the target of the file is not in doubt.
    // The content check stands last and runs only for a single SysEx file with one device present.
    return files.size() == 1 && ferrin::file_kinds::isSysexFile (files[0]) && previouslyUsed->getNumAvailableRows() == 1 && parts.isOsSyxFile (files[0]);
}

void ConnectToDevicePage::fileDragEnter (const juce::StringArray&, int, int)
{
    dropOverlay.setVisible (true);
}

void ConnectToDevicePage::fileDragExit (const juce::StringArray&)
{
    dropOverlay.setVisible (false);
}

void ConnectToDevicePage::filesDropped (const juce::StringArray& dropped, int, int)
{
    dropOverlay.setVisible (false);
    const auto files = UnreadableFileNames::takeReadable (dropped);
    // The list may have changed since the drag began, so the rows are counted again. One or more
    // will do here, and the first available connection gets the first file.
    if (previouslyUsed->getNumAvailableRows() < 1 || files.isEmpty())
        return;

    const auto connection = previouslyUsed->getFirstAvailableConnection();
    if (connection.isValid())
        parts.connectPreviousConnection (connection, devices, files[0]);
}

//==============================================================================
void ConnectToDevicePage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}

void ConnectToDevicePage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    endOverlay.setBounds (0, 0, w, h);
    dropOverlay.setBounds (0, 0, w, h);
    // A hidden banner is parked one page width to the right, at x = w, so a resize does not bring
    // it into view.
    banner.setBounds (banner.isHidden() ? w : 0, 0, w, std::min (h, 32));

    auto content = getLocalBounds().reduced (16).withTrimmedTop (20);
    // Centres the 612 wide column inside the 16 pixel margins: w = 800 gives 16 + (768 - 612) / 2
    // = 94. On a page narrower than the column plus margins the offset turns negative, and w = 600
    // gives x0 = -6.
    const auto x0 = 16 + (std::max (0, w - 32) - columnWidth) / 2;
    const auto place = [x0] (juce::Component& c, juce::Rectangle<int> band, int dx, int width) {
        c.setBounds (x0 + dx, band.getY(), width, band.getHeight());
    };

    // The bands are cut from the bottom up, so the order of these calls is the layout. With h =
    // 600 the content spans y 36 to 584: switch at 552, gap, trouble text at 480, ports at 352,
    // hint at 328, title at 288.
    place (updateSwitch, content.removeFromBottom (32), 0, columnWidth);
    content.removeFromBottom (32);
    const auto trouble = content.removeFromBottom (40);
    place (troubleLabel, trouble, 0, columnWidth);
    // The link lies over the last 20 pixels of the trouble text, after its closing words, so its x
    // offset depends on that text and its font.
    const auto lastLine = trouble.withTrimmedTop (std::max (0, trouble.getHeight() - 20));
    sysexLink.setBounds (x0 + 147, lastLine.getY() + 1, 186, 15);
    place (*portSelector, content.removeFromBottom (128), 0, columnWidth);
    const auto hintBand = content.removeFromBottom (24);
    hintLabel.setBounds (x0 - 2, hintBand.getY() + (hintBand.getHeight() - std::min (20, hintBand.getHeight())) / 2, 616,
                         std::min (20, hintBand.getHeight()));
    place (titleLabel, content.removeFromBottom (40), -2, 616);
    // The remembered devices get the height left above the title, 288 - 36 = 252 in the example
    // above, and zero rather than a negative height on a short page.
    previouslyUsed->setBounds (x0 - 8, 36, 628, std::max (0, content.getBottom() - 36));
}
