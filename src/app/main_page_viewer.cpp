#include "app/main_page_viewer.h"

#include "base/log.h"
#include "services/screenshot.h"
#include "state/identifiers.h"

MainPageViewer::MainPageViewer (juce::ValueTree rootTree, FerrinApiIfc& api, DevicePoller& poller, ListingCache& listingCache,
                                juce::ApplicationProperties& settings, bool osUpgradeNeedsConfirm,
                                std::unique_ptr<MainPageFactory> pageFactory, HttpClientFactory httpClients)
    : factory (std::move (pageFactory)),
      tree (rootTree),
      mainView (IDs::MAINVIEW),
      devices (rootTree.getChildWithName (IDs::DEVICES)),
      updateChecker (makeHttpClient (httpClients))
{
    mainView.setProperty (IDs::page, 0, nullptr);
    mainView.addListener (this);
    tree.appendChild (mainView, nullptr);

    const MainPageContext context { tree, mainView, api, poller, listingCache, settings, osUpgradeNeedsConfirm, updateChecker, httpClients };
    pages.push_back (factory->makeConnectPage (context));
    pages.push_back (factory->makeDeviceView (context));

    for (auto& page : pages)
        addAndMakeVisible (*page);
    addAndMakeVisible (footer);

    devices.addListener (this);
    for (auto device : devices)
        device.addListener (this);

    // The screenshot key reaches the viewer only when it, or a page in it, has the focus.
    setWantsKeyboardFocus (true);
    setSize (600, 400);
}

MainPageViewer::~MainPageViewer()
{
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
        {
            animator.cancelAnimation (&page, false);
            page.setVisible (true);
        }
        page.setBounds (pageBounds (static_cast<int> (i)));
    }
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

void MainPageViewer::setPageInView (int page)
{
    mainView.setProperty (IDs::page, page, nullptr);
}

void MainPageViewer::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node == mainView && property == IDs::page)
    {
        const int page = node.getProperty (IDs::page, 0);
        if (page == 5)
        {
            if (legacyPage == nullptr)
                legacyPage = factory->makeLegacyPage (tree);
            addAndMakeVisible (*legacyPage);
            legacyPage->toFront (false);
            resized();
        }
        else if (page == 0 || page == 1)
        {
            requestedPage = page;
            showPage();
        }
        else
        {
            ferrin::log::error ("Attempted to select MainView Page {}, but it's out of range.", page);
        }
        return;
    }

    if (property == IDs::connected && node.getParent() == devices)
        setPageInView ((bool) node.getProperty (IDs::connected) ? 1 : 0);
}

void MainPageViewer::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == devices)
        child.addListener (this);
}

void MainPageViewer::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == devices)
    {
        child.removeListener (this);
        setPageInView (0);
    }
}

bool MainPageViewer::keyPressed (const juce::KeyPress& key)
{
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
