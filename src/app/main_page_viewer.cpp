#include "app/main_page_viewer.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "jobs/ferrin_api_ifc.h"
#include "services/screenshot.h"
#include "state/identifiers.h"
#include "ui/first_focus.h"

MainPageViewer::MainPageViewer (juce::ValueTree rootTree, FerrinApiIfc& facade, DevicePoller& poller, ListingCache& listingCache,
                                juce::ApplicationProperties& settings, bool osUpgradeNeedsConfirm,
                                std::unique_ptr<MainPageFactory> pageFactory, HttpClientFactory httpClients)
    : factory (std::move (pageFactory)),
      api (facade),
      tree (rootTree),
      mainView (IDs::MAINVIEW),
      devices (rootTree.getChildWithName (IDs::DEVICES)),
      updateChecker (makeHttpClient (httpClients))
{
    mainView.setProperty (IDs::page, 0, nullptr);
    mainView.addListener (this);
    tree.appendChild (mainView, nullptr);

    const MainPageContext context { tree, mainView, facade, poller, listingCache, settings, osUpgradeNeedsConfirm, updateChecker, httpClients };
    pages.push_back (factory->makeConnectPage (context));
    pages.push_back (factory->makeDeviceView (context));

    for (auto& page : pages)
        addChildComponent (*page);
    pages.front()->setVisible (true);
    addAndMakeVisible (footer);
    addAndMakeVisible (focusRing);
    juce::Desktop::getInstance().getAnimator().addChangeListener (this);

    devices.addListener (this);
    for (auto device : devices)
        device.addListener (this);

    // The screenshot key reaches the viewer only when it, or a page in it, has the focus.
    setWantsKeyboardFocus (true);
    // Tab goes round the controls of the page in view (ShownFocusScope), and never stops at the
    // viewer itself.
    setSize (600, 400);
}

MainPageViewer::~MainPageViewer()
{
    // A page that goes while it holds the focus hands it to the viewer, which must not reach for the
    // pages being destroyed.
    closing = true;
    cancelPendingUpdate();
    juce::Desktop::getInstance().getAnimator().removeChangeListener (this);
    awaitFocus (nullptr);
    for (auto device : devices)
        device.removeListener (this);
    devices.removeListener (this);
    mainView.removeListener (this);

    for (auto& page : pages)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (page.get(), false);

    // The pages hold the update checker by reference: they go first.
    legacyPage.reset();
    pages.clear();
}

int MainPageViewer::pageAreaHeight() const
{
    return std::max (0, getHeight() - footerHeight);
}

juce::Rectangle<int> MainPageViewer::pageBounds (int index) const
{
    const auto w = getWidth();
    const auto x = index == requestedPage ? 0 : (index > requestedPage ? w : -w);
    return { x, 0, w, pageAreaHeight() };
}

void MainPageViewer::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (legacyPage != nullptr)
        legacyPage->setBounds (0, 0, w, h);

    const auto footerArea = std::min (h, footerHeight);
    footer.setBounds (0, h - footerArea, w, footerArea);

    // JUCE's animator would end a running slide at the bounds it computed when the slide began: a
    // resize ends the slide here, so that every page stands where the requested index puts it.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (size_t i = 0; i < pages.size(); ++i)
    {
        auto& page = *pages[i];
        if (animator.isAnimating (&page))
            animator.cancelAnimation (&page, false);
        page.setBounds (pageBounds (static_cast<int> (i)));
    }
    settlePages();
}

void MainPageViewer::paint (juce::Graphics&)
{
    // Marks in the log when the application first became visible (start-up time).
    if (! painted)
    {
        painted = true;
        ferrin::log::info ("Main window painted");
    }
}

void MainPageViewer::showPage()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (requestedPage == shownPage)
        return;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto w = getWidth();
    const auto height = pageAreaHeight();

    animator.animateComponent (pages[static_cast<size_t> (requestedPage)].get(), { 0, 0, w, height }, 1.0f, slideMs, true, 0.6, 1.6);
    const auto shownGoesLeft = shownPage < requestedPage;
    animator.animateComponent (pages[static_cast<size_t> (shownPage)].get(), { shownGoesLeft ? -w : w, 0, w, height }, 1.0f, slideMs,
                               true, 0.6, 1.6);
    shownPage = requestedPage;
}

void MainPageViewer::showOnlyPageOnTop()
{
    // Components of a page out of view would still take the focus, and Return would act on them.
    auto* onTop = pageOnTop();
    for (auto& page : pages)
        page->setVisible (page.get() == onTop);
}

bool MainPageViewer::isSliding() const
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    return std::any_of (pages.begin(), pages.end(), [&animator] (const auto& page) { return animator.isAnimating (page.get()); });
}

juce::Component* MainPageViewer::pageOnTop() const
{
    if (legacyPage != nullptr && legacyPage->getParentComponent() == this && legacyPage->isVisible())
        return legacyPage.get();
    return pages[static_cast<size_t> (requestedPage)].get();
}

void MainPageViewer::settlePages()
{
    if (closing || isSliding())
        return;
    showOnlyPageOnTop();

    if (focusPending && FirstFocus::mayMoveFocusTo (*this))
        focusPageOnTop();
}

void MainPageViewer::focusPageOnTop()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    focusPending = false;
    auto* page = pageOnTop();
    (void) FirstFocus::giveTo (*page); // a focus the window system refuses now is awaited below
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* wanted = FirstFocus::findMarked (*page);
    placedFocus = focused;
    awaitFocus (wanted != nullptr && wanted != focused ? wanted : nullptr);
}

void MainPageViewer::awaitFocus (juce::Component* control)
{
    if (awaitedFocus != nullptr)
        awaitedFocus->removeComponentListener (this);
    awaitedFocus = control;
    if (control != nullptr)
        control->addComponentListener (this);
}

void MainPageViewer::componentEnablementChanged (juce::Component& control)
{
    if (closing || &control != awaitedFocus.getComponent() || ! control.isEnabled() || ! control.isShowing())
        return;
    const auto userMovedOn = placedFocus == nullptr || ! placedFocus->hasKeyboardFocus (false);
    awaitFocus (nullptr);
    if (! userMovedOn)
        control.grabKeyboardFocus();
}

void MainPageViewer::focusLost (FocusChangeType)
{
    if (! closing)
        clickFocusKeeper.focusChanged();
}

void MainPageViewer::focusOfChildComponentChanged (FocusChangeType)
{
    if (! closing)
        clickFocusKeeper.focusChanged();
}

void MainPageViewer::focusGained (FocusChangeType)
{
    if (! closing)
        clickFocusKeeper.focusChanged();
    // The window itself wants no focus: it reaches the viewer at start, and whenever the focused
    // control went away (hidden, removed). The page in view takes it from there.
    if (! closing && hasKeyboardFocus (false) && ! isSliding())
    {
        // Also while the legacy page goes: the page below it shows again first.
        showOnlyPageOnTop();
        focusPageOnTop();
    }
}

void MainPageViewer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator tells of every slide's end (and of other components' animations).
    settlePages();
}

void MainPageViewer::handleAsyncUpdate()
{
    settlePages();
}

void MainPageViewer::setPageInView (int page)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    mainView.setProperty (IDs::page, page, nullptr);
}

void MainPageViewer::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (node == mainView && property == IDs::page)
    {
        const int page = node.getProperty (IDs::page, 0);
        if (page == 5)
        {
            if (legacyPage == nullptr)
                legacyPage = factory->makeLegacyPage (tree);
            addAndMakeVisible (*legacyPage);
            legacyPage->toFront (false);
            focusPending = true;
            resized();
        }
        else if (page == 0 || page == 1)
        {
            // The same page asked for again keeps the focus where the user left it.
            if (page != requestedPage || pageOnTop() != pages[static_cast<size_t> (page)].get())
                focusPending = true;
            requestedPage = page;
            showPage();
            // Also when the legacy page is left: it takes itself out of the view after this change.
            triggerAsyncUpdate();
        }
        else
        {
            ferrin::log::error ("Attempted to select MainView Page {}, but it's out of range.", page);
        }
        return;
    }

    if (property == IDs::connected && node.getParent() == devices)
    {
        const bool connected = node.getProperty (IDs::connected);
        // Files still being planned for a device that went would only fail once queued.
        if (! connected)
            api.endPlanning();
        setPageInView (connected ? 1 : 0);
    }
}

void MainPageViewer::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (parent == devices)
        child.addListener (this);
}

void MainPageViewer::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (parent == devices)
    {
        child.removeListener (this);
        // The device view closed: the user expects nothing more from the drops made in it.
        api.endPlanning();
        setPageInView (0);
    }
}

bool MainPageViewer::keyPressed (const juce::KeyPress& key)
{
    // The footer's product name opens it with the mouse; F1, the help key, from the keyboard.
    if (key == aboutKey())
    {
        if (footer.openAboutBox)
            footer.openAboutBox();
        return true;
    }

    const auto screenshotKey = juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    if (key != screenshotKey)
        return false;

    auto& versionLabel = footer.getVersionLabel();
    versionLabel.setVisible (false);
    saveScreenshot (screenshotName, screenshotWidth);
    versionLabel.setVisible (true);
    return true;
}

juce::File MainPageViewer::saveScreenshot (const juce::String& name, float width)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A fresh Linux home has no Documents folder yet.
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        ferrin::log::error ("Cannot create the folder for screenshots: {}", folder.getFullPathName());
        return {};
    }
    const auto file = ::saveScreenshot (*this, name, width, folder);
    if (file == juce::File())
        ferrin::log::error ("Could not save a screenshot in {}", folder.getFullPathName());
    return file;
}
