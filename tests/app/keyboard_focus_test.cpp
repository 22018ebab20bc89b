// A keyboard user reaches only the page in view: the focus starts on its first sensible control at
// start and after every change of page, and Tab never leaves it.
#include "shell_fixture.h"

#include "app/main_window.h"
#include "app/page_viewer.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/drag_host_window.h"
#include "ui/first_focus.h"
#include "ui/look_and_feel_norvane.h"
#include "ui/panels/about_box_component.h"

using namespace ferrin::testing;

namespace
{
// Three buttons in reading order; the middle one is the page's first choice, the last one its
// fallback.
class ButtonsPage : public juce::Component
{
public:
    explicit ButtonsPage (const juce::String& name) : juce::Component (name)
    {
        for (auto* b : { &top, &marked, &bottom })
            addAndMakeVisible (*b);
        FirstFocus::mark (marked);
        FirstFocus::markFallback (bottom);
    }

    void resized() override
    {
        top.setBounds (10, 10, 100, 24);
        marked.setBounds (10, 50, 100, 24);
        bottom.setBounds (10, 90, 100, 24);
    }

    juce::TextButton top { "top" }, marked { "marked" }, bottom { "bottom" };
};

class ButtonsPageFactory : public MainPageFactory
{
public:
    explicit ButtonsPageFactory (bool connectChoiceEnabled = true) : enabled (connectChoiceEnabled) {}

    std::unique_ptr<juce::Component> makeConnectPage (const MainPageContext&) override
    {
        auto page = std::make_unique<ButtonsPage> ("connect");
        page->marked.setEnabled (enabled);
        return page;
    }
    std::unique_ptr<juce::Component> makeDeviceView (const MainPageContext&) override { return std::make_unique<ButtonsPage> ("device view"); }
    std::unique_ptr<juce::Component> makeLegacyPage (juce::ValueTree) override { return std::make_unique<ButtonsPage> ("legacy"); }

private:
    bool enabled;
};

class KeyboardFocusTest : public ::testing::Test
{
protected:
    void open (bool connectChoiceEnabled = true)
    {
        window = std::make_unique<MainWindow> ("Ferrin", services.api, services.poller, services.listingCache, services.settings,
                                               services.tree, audio, services.preferences,
                                               std::make_unique<ButtonsPageFactory> (connectChoiceEnabled));
    }

    ~KeyboardFocusTest() override { window.reset(); }

    MainPageViewer& viewer() { return window->getViewer(); }
    ButtonsPage& page (int index) { return dynamic_cast<ButtonsPage&> (viewer().getPage (index)); }
    ButtonsPage& legacy() { return dynamic_cast<ButtonsPage&> (*viewer().getLegacyPage()); }
    juce::ValueTree mainView() { return services.tree.getChildWithName (IDs::MAINVIEW); }

    static bool focused (juce::Component& c) { return c.hasKeyboardFocus (false); }

    // Presses Tab as often as there are stops in the window, and gives every component it reached.
    juce::Array<juce::Component*> tabThrough()
    {
        juce::Array<juce::Component*> reached;
        auto* peer = window->getPeer();
        for (int i = 0; i < 8 && peer != nullptr; ++i)
        {
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
            reached.add (juce::Component::getCurrentlyFocusedComponent());
        }
        return reached;
    }

    ShellServices services;
    juce::AudioDeviceManager audio;
    std::unique_ptr<MainWindow> window;
};

TEST_F (KeyboardFocusTest, StartsOnThePagesFirstChoiceAndTabStaysOnThePageInView)
{
    open();
    // The window itself takes none: it would swallow Tab and Return.
    ASSERT_TRUE (pumpUntil ([&] { return focused (page (0).marked); }));
    for (auto* c : tabThrough())
        EXPECT_TRUE (page (0).isParentOf (c)) << (c != nullptr ? c->getName() : "nothing");

    struct Step
    {
        const char* what;
        int page;
        std::function<juce::Component&()> shown;
    };
    juce::ValueTree device (IDs::DEVICE);
    const Step steps[] = {
        { "a device connects", 1, [&]() -> juce::Component& { return page (1); } },
        { "the legacy page", 5, [&]() -> juce::Component& { return legacy(); } },
        { "the legacy page left", 1, [&]() -> juce::Component& { return page (1); } },
        { "the device goes", 0, [&]() -> juce::Component& { return page (0); } },
    };
    for (const auto& step : steps)
    {
        if (step.page == 1 && ! device.getParent().isValid())
        {
            services.devices().appendChild (device, nullptr);
            device.setProperty (IDs::connected, true, nullptr);
        }
        else if (step.page == 0)
            services.devices().removeChild (device, nullptr);
        else
            mainView().setProperty (IDs::page, step.page, nullptr);
        if (juce::String (step.what) == "the legacy page left")
            viewer().removeChildComponent (viewer().getLegacyPage()); // as the page takes itself away

        auto& shown = dynamic_cast<ButtonsPage&> (step.shown());
        ASSERT_TRUE (pumpUntil ([&] { return focused (shown.marked); })) << step.what;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (viewer().getPage (i).isVisible(), &viewer().getPage (i) == &shown) << step.what;
        for (auto* c : tabThrough())
            EXPECT_TRUE (shown.isParentOf (c)) << step.what << ": " << (c != nullptr ? c->getName() : "nothing");
    }
}

TEST_F (KeyboardFocusTest, TheWindowClosesWithTheFocusOnEitherPage)
{
    // A page that goes while it holds the focus hands it up to the viewer, while the pages are being
    // destroyed (the application crashed so at quitting with the focus on the device view).
    for (const auto shown : { 0, 1 })
    {
        open();
        mainView().setProperty (IDs::page, shown, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return focused (page (shown).marked); })) << shown;
        window.reset();
        services.tree.removeChild (mainView(), nullptr);
    }
}

TEST_F (KeyboardFocusTest, ADisabledFirstChoiceTakesTheFocusOnceEnabledUnlessTheUserMovedOn)
{
    for (const auto userMovesOn : { false, true })
    {
        open (false);
        auto& connect = page (0);
        // The fallback, although the first control in reading order comes before it.
        ASSERT_TRUE (pumpUntil ([&] { return focused (connect.bottom); })) << userMovesOn;
        if (userMovesOn)
            window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
        auto* before = juce::Component::getCurrentlyFocusedComponent();
        connect.marked.setEnabled (true);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), userMovesOn ? before : &connect.marked) << userMovesOn;
        window.reset();
        services.tree.removeChild (mainView(), nullptr);
    }
}

TEST_F (KeyboardFocusTest, ThePageViewerHidesThePagesOutOfViewAndFocusesTheOneComingIn)
{
    auto currentPage = services.tree.getChildWithName (IDs::CURRENTPAGE);
    currentPage.setProperty (IDs::page, 0, nullptr);
    std::vector<std::pair<int, PageViewer::PageFactory>> factories;
    for (auto number : { 1, 2 })
        factories.emplace_back (number, [number] (juce::ValueTree, FerrinApiIfc&, ListingCache&) {
            return std::make_unique<ButtonsPage> ("page " + juce::String (number));
        });
    PageViewer viewer (services.tree, services.api, services.listingCache, factories);
    viewer.setSize (400, 300);
    DragHostWindow host (viewer);
    // Focus in the window, on nothing of a page yet (page 0 shows none).
    viewer.setWantsKeyboardFocus (true);
    ASSERT_TRUE (giveFocus (viewer));
    for (auto number : { 2, 1, 2 })
    {
        currentPage.setProperty (IDs::page, number, nullptr);
        auto& shown = dynamic_cast<ButtonsPage&> (*viewer.getPage (number));
        auto& other = *viewer.getPage (3 - number);
        ASSERT_TRUE (pumpUntil ([&] { return focused (shown.marked); })) << number;
        EXPECT_TRUE (shown.isVisible());
        EXPECT_FALSE (other.isVisible());
    }
}
} // namespace

namespace
{
// The ring is painted in the look-and-feel's text colour around the focused control, just outside it.
TEST (KeyboardFocusRingOnThePage, DrawnForTheKeyboardsFocusAndNotAfterAClick)
{
    ShellServices services;
    MainPageViewer viewer (services.tree, services.api, services.poller, services.listingCache, services.settings, true,
                           std::make_unique<ButtonsPageFactory>());
    viewer.setSize (400, 300);
    DesktopMouse mouse (viewer);
    auto& page = dynamic_cast<ButtonsPage&> (viewer.getPage (0));
    const auto ringColour = LookAndFeelNorvane::makeDefaultColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);
    // The middle of a button's left edge and of its top edge, where a ring lies.
    const auto ringDrawnOn = [&] (juce::Component& c) {
        const auto image = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);
        const auto area = viewer.getLocalArea (&c, c.getLocalBounds());
        return image.getPixelAt (area.getX() - 1, area.getCentreY()) == ringColour
            && image.getPixelAt (area.getCentreX(), area.getY() - 1) == ringColour;
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::Component* focused;
        juce::Component* ringed;
    };
    const auto tab = [&] { viewer.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey)); };
    const Step steps[] = {
        { "the page's first focus", [&] { giveFocus (viewer); }, &page.marked, &page.marked },
        { "Tab", tab, &page.bottom, &page.bottom },
        { "a click", [&] { mouse.click (page.top.getBounds().getCentre()); }, &page.top, nullptr },
        // As a page that a click opened takes the focus: the user is still on the mouse.
        { "the program moves the focus after the click", [&] { page.bottom.grabKeyboardFocus(); }, &page.bottom, nullptr },
        { "Tab after the click", tab, &page.top, &page.top },
    };
    for (const auto& step : steps)
    {
        step.act();
        ASSERT_TRUE (pumpUntil ([&] { return step.focused->hasKeyboardFocus (false); })) << step.what;
        // The ring follows the focus through a posted message.
        ASSERT_TRUE (pumpPostedMessages());
        for (auto* button : { &page.top, &page.marked, &page.bottom })
            EXPECT_EQ (ringDrawnOn (*button), button == step.ringed) << step.what << ": " << button->getName();
    }
}
} // namespace

namespace
{
// When a pop-up menu closes, the window manager may take the window's focus and give it back a
// moment later; the framework then hands it to the control that had it before. A click in between
// chose another control, and the focus stays there.
TEST (KeyboardFocusWhenTheWindowGetsItBack, StaysWhereAClickInBetweenPutIt)
{
    ShellServices services;
    MainPageViewer viewer (services.tree, services.api, services.poller, services.listingCache, services.settings, true,
                           std::make_unique<ButtonsPageFactory>());
    viewer.setSize (400, 300);
    DesktopMouse mouse (viewer);
    auto& page = dynamic_cast<ButtonsPage&> (viewer.getPage (0));
    struct Case
    {
        const char* what;
        bool click;
        juce::Component* focusedAfter;
    };
    const Case cases[] = { { "a click in between", true, &page.bottom }, { "no click", false, &page.marked } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (giveFocus (page.marked)) << c.what;
        auto* peer = viewer.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleFocusLoss();
        if (c.click)
            mouse.click (page.bottom.getBounds().getCentre());
        peer->handleFocusGain();
        pumpPostedMessages();
        EXPECT_TRUE (c.focusedAfter->hasKeyboardFocus (false)) << c.what;
    }
}

juce::DialogWindow* findAboutDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->isVisible() && dynamic_cast<AboutBoxComponent*> (window->getContentComponent()) != nullptr)
                return window;
    return nullptr;
}
} // namespace

// F1 opens the About box from wherever the keyboard is; the keyboard starts in its credits, which it
// scrolls, Escape closes it, and the focus is back where it was.
TEST_F (KeyboardFocusTest, F1OpensTheAboutBoxAndEscapeGivesTheFocusBack)
{
    open();
    ASSERT_TRUE (pumpUntil ([&] { return focused (page (0).marked); }));
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (focused (page (0).bottom));

    window->getPeer()->handleKeyPress (MainPageViewer::aboutKey());
    ASSERT_TRUE (pumpUntil ([] { return findAboutDialog() != nullptr; }));
    auto* about = findAboutDialog();
    auto& content = dynamic_cast<AboutBoxComponent&> (*about->getContentComponent());
    // A window the server has not mapped yet takes no focus: asked again until it does.
    ASSERT_TRUE (pumpUntil ([&] {
        if (! about->hasKeyboardFocus (true))
            about->grabKeyboardFocus();
        return focused (content.getCredits());
    }));

    about->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([] { return findAboutDialog() == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return focused (page (0).bottom); }));
}
