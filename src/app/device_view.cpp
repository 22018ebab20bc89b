/*
 * Builds the device screen and keeps its conditional parts in step with the first DEVICE node.
 * Tree callbacks and an arriving update offer do not touch the children directly: they trigger
 * handleAsyncUpdate(), which decides on the warning strip, the update button and the overlay
 * together and then lays everything out again through resized(). The update offer comes from
 * another thread and is stored on the message thread first. Leaving the overlay removes the device
 * from the tree, which leads back into the same update.
 */
#include "app/device_view.h"

#include "app/main_menu_component.h"
#include "app/page_viewer.h"
#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/ferrin_queue_list_box.h"
#include "explorers/label_separator_bar.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/file_kinds.h"
#include "services/http_client.h"
#include "services/url_launcher.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "ui/panels/maker_web_site.h"
#include "ui/typeface_names.h"
#include "ui/widgets/product_type.h"

namespace
{
const juce::Identifier keepActiveInViewKey ("keep_active_in_view");
constexpr int rowHeight = 32;
// Selects the wording of the firmware warning: presets for this type, Samples for the others.
constexpr int productTypePebbleTwo = 47;

// Indices into `layout`. The array of components in resized() has to keep the same order.
enum LayoutItems
{
    pageItem,
    barItem,
    queueItem
};
} // namespace

//==============================================================================
void DeviceView::UpdateButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.setColour (juce::Colour (down ? 0xff1e1e1e : 0xff393739));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (juce::Colour (down ? 0xffc4c4c4 : 0xfffafafa));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

DeviceView::NotYetSupportedOverlayComponent::NotYetSupportedOverlayComponent()
{
    addAndMakeVisible (okButton);
}

void DeviceView::NotYetSupportedOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f1f1f));
    g.setColour (juce::Colour (0xfff0f0f0));
    // Centres a block of 430 x 120 pixels; the three lines are placed from its top left corner.
    const auto x0 = (getWidth() - 430) / 2, y0 = (getHeight() - 120) / 2;
    g.setFont (juce::Font (TypefaceNames::text75, 32.0f, juce::Font::plain));
    g.drawText ("Ferrin update needed", x0, y0, 430, 40, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (TypefaceNames::text55, 18.0f, juce::Font::plain));
    g.drawText ("Your device is not fully supported by Ferrin.", x0, y0 + 48, 430, 24, juce::Justification::centredLeft, true);
    g.drawText ("Please visit our website to download the latest version.", x0, y0 + 72, 430, 24, juce::Justification::centredLeft, true);
}

void DeviceView::NotYetSupportedOverlayComponent::resized()
{
    // Centred below the text block: at a width of 600 it starts at 90 + 170 = 260 and ends at 340.
    // The offset 124 puts it 4 pixels under the block's 120.
    okButton.setBounds ((getWidth() - 420) / 2 + 170, (getHeight() - 120) / 2 + 124, 80, 24);
}

//==============================================================================
DeviceView::DeviceView (juce::ValueTree rootTree, FerrinApiIfc& facade, ListingCache& listingCache,
                        juce::ApplicationProperties& userSettings, UpdateChecker& sharedUpdateChecker)
    : tree (rootTree),
      devices (rootTree.getChildWithName (IDs::DEVICES)),
      currentPage (rootTree.getChildWithName (IDs::CURRENTPAGE)),
      api (facade),
      header (rootTree.getChildWithName (IDs::MAINVIEW), devices),
      ownUpdateChecker (std::make_unique<HttpClient>()),
      warningStrip (sharedUpdateChecker),
      settings (userSettings)
{
    openLink = [] (const juce::String& link) { return UrlLauncher::open (link); };
    ownUpdateChecker.addListener (this);

    auto* userSettingsFile = settings.getUserSettings();
    // Set before the queue view and its bar are built, as both are handed this node. Without a
    // settings file, or without the key in it, the value is true.
    keepInView.setProperty (IDs::value, userSettingsFile == nullptr ? true : userSettingsFile->getBoolValue (keepActiveInViewKey, true), nullptr);

    queueView = std::make_unique<FerrinQueueListBox> (api, keepInView);
    addAndMakeVisible (*queueView);
    mainMenu = std::make_unique<MainMenuComponent> (currentPage, devices);
    addAndMakeVisible (*mainMenu);
    pageViewer = std::make_unique<PageViewer> (tree, api, listingCache);
    addAndMakeVisible (*pageViewer);

    // Arguments are minimum, maximum and preferred size; negative ones are shares of the whole
    // height. The page viewer thus prefers 70 % and the queue 30 %, while the bar between them
    // stays at 28 pixels.
    layout.setItemLayout (pageItem, 240, -0.95, -0.7);
    layout.setItemLayout (barItem, 28, 28, 28);
    layout.setItemLayout (queueItem, 40, -0.7, -0.3);

    // The bar is given the layout and its own index in it, so barItem must stay its place between
    // the two areas.
    queueHeaderBar = std::make_unique<LabelSeparatorBar> (&layout, barItem, false, api, keepInView);
    addAndMakeVisible (*queueHeaderBar);
    queueHeaderBar->labelText = "Ferrins";
    queueHeaderBar->repaint();

    addAndMakeVisible (header);
    addChildComponent (warningStrip);

    // A listener of DEVICES hears the changes of every device node below it as well.
    devices.addListener (this);

    addChildComponent (updateButton);
    updateButton.onClick = [this] { startUpdate(); };

    // Calls resized(), which dereferences the menu, the page viewer, the queue and its bar, so it
    // has to come after all of them are created.
    setSize (600, 400);
    // Takes account of a device that was in the tree before the listener was added.
    triggerAsyncUpdate();
}

DeviceView::~DeviceView()
{
    // The setting is written back only here, so a change of KEEPINVIEW reaches the settings file
    // when the view is destroyed.
    if (auto* userSettingsFile = settings.getUserSettings())
    {
        userSettingsFile->setValue (keepActiveInViewKey, static_cast<bool> (keepInView.getProperty (IDs::value, true)));
        userSettingsFile->saveIfNeeded();
    }
    devices.removeListener (this);
    ownUpdateChecker.removeListener (this);
}

juce::String DeviceView::supportPageLink()
{
    return getMakerWebSite().getChildURL ("support").toString (true);
}

void DeviceView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}

void DeviceView::resized()
{
    const auto w = getWidth(), h = getHeight();
    auto y = 0;

    if (warningStrip.isVisible())
    {
        warningStrip.setBounds (0, 0, w, juce::jmin (h, rowHeight));
        y = warningStrip.getHeight();
    }
    else
        warningStrip.setBounds ({});

    const auto headerHeight = juce::jmin (h - y, rowHeight);
    header.setBounds (0, y, w, headerHeight);
    // Sits on top of the header in a slot 120 pixels wide from x = 124, inset by 6 on each side.
    // At a width of 600 that is x = 130, width 108 and, in a full row, height 20.
    updateButton.setBounds (130, y + 6, juce::jmax (0, juce::jmin (juce::jmax (0, w - 124), 120) - 12), juce::jmax (0, headerHeight - 12));
    y += headerHeight;

    const auto menuHeight = juce::jmin (h - y, rowHeight);
    mainMenu->setBounds (0, y, w, menuHeight);
    y += menuHeight;

    // In the order of LayoutItems. The layout shares out the height left under the rows above.
    juce::Component* items[] = { pageViewer.get(), queueHeaderBar.get(), queueView.get() };
    layout.layOutComponents (items, 3, 0, y, w, h - y, true, true);

    // The overlay exists only at times, and it is placed here rather than where it is made:
    // handleAsyncUpdate() ends with a call of resized().
    if (overlay != nullptr)
        overlay->setBounds (0, rowHeight, w, juce::jmax (0, h - rowHeight));
}

void DeviceView::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (node.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void DeviceView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

// The strip and the notice follow the device that goes as well, so that nothing of it is left.
void DeviceView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void DeviceView::handleAsyncUpdate()
{
    const auto device = devices.getChild (0);
    if (device.isValid())
    {
        const auto flag = [&device] (const juce::Identifier& id) { return static_cast<bool> (device.getProperty (id, false)); };
        // An old method counts only when its replacement is missing, so firmware that offers both
        // raises no warning.
        const auto oldSampleRead = flag (IDs::fsReadFileDeprecated) && ! flag (IDs::fsReadFile);
        const auto oldRawRead = flag (IDs::fsRawReadFileDeprecated) && ! flag (IDs::fsRawReadFile);
        warningStrip.setVisible (oldSampleRead || oldRawRead);
        const auto productType = getProductType (device);
        warningStrip.setProductType (productType);
        warningStrip.getMessageLabel().setText (
            productType == productTypePebbleTwo
                ? "An older version of device firmware is installed which may corrupt your presets. Please update your device!"
                : "An older version of device firmware is installed which may corrupt your Samples. Please update your device!",
            juce::dontSendNotification);
    }
    else
        warningStrip.setVisible (false);

    // A download address is what makes an offer; until onUpdatesAvailable() has stored one the
    // button stays hidden.
    if (updateDownloadUrl.isNotEmpty())
    {
        updateButton.setButtonText ("Update to " + updateVersionName);
        updateButton.setVisible (true);
    }
    else
        updateButton.setVisible (false);

    // Also false without a device or before its product type has arrived, so the overlay is put up
    // in those cases too.
    if (isProductFamilyKnown())
    {
        if (overlay != nullptr)
        {
            removeChildComponent (overlay.get());
            overlay.reset();
        }
    }
    else
    {
        // Each pass replaces an existing overlay with a new one. That is possible here because
        // this runs from the message loop, not inside a click of the old overlay's button.
        overlay = std::make_unique<NotYetSupportedOverlayComponent>();
        overlay->okButton.onClick = [this] { dismissOverlay(); };
        addAndMakeVisible (*overlay);
        // False leaves the keyboard focus alone.
        overlay->toFront (false);
    }

    resized();
}

bool DeviceView::isProductFamilyKnown()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto device = devices.getChild (0);
    if (! device.isValid())
        return false;
    // A node whose device has not answered yet has no product type: nothing to report until it arrives.
    if (! device.hasProperty (IDs::productType))
        return false;
    // A type that is present but maps to no family is the one case that is logged.
    const auto productType = getProductType (device);
    if (familyIdFromProductType (productType) == noFamily)
    {
        ferrin::log::error ("Family ID not found from product type: {}", productType);
        return false;
    }
    return true;
}

void DeviceView::dismissOverlay()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The removal only triggers an update, so handleAsyncUpdate() runs after this method has
    // finished.
    if (devices.getNumChildren() > 0)
        devices.removeChild (0, nullptr);
    if (overlay != nullptr)
    {
        // Taken off the screen at once, although the object lives on for a moment. release() also
        // empties `overlay`, so later layouts do not touch it. The shared_ptr is needed because
        // callAsync takes a std::function, whose callable must be copyable.
        overlay->setVisible (false);
        removeChildComponent (overlay.get());
        // Deleted later: this runs inside the overlay's own button click.
        juce::MessageManager::callAsync ([gone = std::shared_ptr<NotYetSupportedOverlayComponent> (overlay.release())] {});
    }
    openLink (supportPageLink());
}

void DeviceView::onUpdatesAvailable (UpdateChecker::ProductData data)
{
    FERRIN_ASSERT_NOT_MESSAGE_THREAD();
    // Called on the check's thread: the offer is taken over on the message thread.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DeviceView> (this), data] {
        // The view may have been deleted between the post and this call; the SafePointer is then
        // null.
        if (safe == nullptr)
            return;
        safe->updateVersionName = data.versionName;
        safe->updateLink = data.link;
        safe->updateDownloadUrl = data.downloadUrl;
        // The button's text and visibility follow from the stored values in handleAsyncUpdate().
        safe->triggerAsyncUpdate();
    });
}

void DeviceView::startUpdate()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto device = devices.getChild (0);
    // The offer is kept apart from the device, so the button can be clicked after the device has
    // gone.
    if (! device.isValid())
    {
        ferrin::log::error ("Tried to update with non-connected device.");
        return;
    }
    api.upgradeOs (Locurl::fromString (updateDownloadUrl), deviceUidFromTree (device));
}
