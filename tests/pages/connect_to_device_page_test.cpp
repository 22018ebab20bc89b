/*
 * Runs a ConnectToDevicePage against a loopback HTTP server that answers its update check and
 * keeps the targets requested. The page is built with stubs whose answers and recorded calls live
 * in one PartsState, so a test can change that state while the page is open and read back what the
 * page did. Making the page already starts the update check, so tests about other things store
 * updateCheckKey as false first. Reports may come from another thread and the banner moves by
 * animation, so the banner tests pump the message loop until it rests before they look at it.
 */
#include "pages/connect/connect_to_device_page.h"

#include <atomic>
#include <thread>

#include "testing/fake_http_client.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_redirect_client.h"
#include "tests/app/shell_fixture.h"

namespace
{
using ferrin::testing::pumpUntil;
using ferrin::testing::waitUntil;

// Stand-ins of the port selector and the remembered connections: a number of available rows, the
// connection of the first, and what a connect was asked for.
struct PartsState
{
    int rows = 1;
    // The answer of isOsSyxFile for whatever path is asked, so the drop cases need no real file
    // behind their paths.
    bool osFile = true;
    juce::ValueTree firstConnection { "CONNECTION", { { "name", "Osprey" } } };
    juce::ValueTree connected;
    juce::String connectedOsFile;
    // Both stubs count into this one number: it is 2 after the page is opened, one call from each.
    int pollerCalls = 0;
};

// One class serves as both the port selector and the remembered connections, and both instances
// refer to the same PartsState. A change to rows therefore shows in both at once.
class StubPart : public RememberedConnectionsPart
{
public:
    explicit StubPart (PartsState& s) : state (s) {}
    void midiDevicesChanged (DevicePoller&) override { ++state.pollerCalls; }
    int getNumAvailableRows() override { return state.rows; }
    // Without a row this gives an invalid tree, the same as having no connection to offer.
    juce::ValueTree getFirstAvailableConnection() override { return state.rows > 0 ? state.firstConnection : juce::ValueTree(); }

private:
    PartsState& state;
};

// The closures hold the state by reference and the page keeps them, so the PartsState must outlive
// the page built from these parts.
ConnectPageParts stubParts (PartsState& state)
{
    ConnectPageParts parts;
    parts.makePortSelector = [&state] (juce::ValueTree) { return std::make_unique<StubPart> (state); };
    parts.makeRememberedConnections = [&state] (juce::ValueTree, juce::ApplicationProperties&, DevicePoller&) {
        return std::make_unique<StubPart> (state);
    };
    // Records the request instead of connecting, which lets the drop test compare the tree and the
    // path the page passed on.
    parts.connectPreviousConnection = [&state] (juce::ValueTree connection, juce::ValueTree, const juce::String& osFile) {
        state.connected = connection;
        state.connectedOsFile = osFile;
    };
    parts.isOsSyxFile = [&state] (const juce::String&) { return state.osFile; };
    return parts;
}

// The raw literals join into one JSON line. Windows and Linux list the same version, so a run on
// either finds 9.9.9. The product link and the download_url differ, which shows which of them the
// banner takes.
const std::string newerProducts = R"({"products":[{"product_name":"Ferrin","link":"https://example.org/ferrin",)"
                                  R"("versions":{"windows":[{"version_name":"9.9.9","download_url":"https://example.org/d"}],)"
                                  R"("linux":[{"version_name":"9.9.9","download_url":"https://example.org/d"}]}}]})";

class ConnectPageTest : public ::testing::Test
{
protected:
    // The answer has to be in place before a page exists, because the page's constructor starts
    // the check.
    ConnectPageTest() { server.setResponse ("/products.json", ferrin::testing::LoopbackHttpServer::Response::ok (newerProducts)); }

    ~ConnectPageTest() override
    {
        // The page goes before the animations are cancelled. The animator belongs to the Desktop
        // singleton and outlives the test, so a slide left running would carry over into the next
        // one; false leaves the components where they are.
        page.reset();
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }

    // Makes the page without bounds, the state it is in before a window lays it out. Tests that
    // need a laid-out page call open instead.
    ConnectToDevicePage& create (bool needsConfirm = true)
    {
        page = std::make_unique<ConnectToDevicePage> (services.devices(), mainView, services.settings, services.poller, services.api,
                                                      needsConfirm, checker, ferrin::testing::loopbackClients (server.baseUrl()),
                                                      stubParts (parts));
        return *page;
    }

    // The 900 x 700 size is what the expected positions rest on, such as the banner parked at x =
    // 900.
    ConnectToDevicePage& open (bool needsConfirm = true)
    {
        create (needsConfirm).setBounds (0, 0, 900, 700);
        return *page;
    }

    juce::PropertiesFile& user() { return *services.settings.getUserSettings(); }

    // Counts over everything the server has received since the fixture was made, so a test with
    // several pages has to subtract an earlier count.
    int requestsWith (const std::string& fragment)
    {
        int n = 0;
        for (const auto& target : server.requestTargets())
            n += target.find (fragment) != std::string::npos ? 1 : 0;
        return n;
    }

    // Compares the whole target, so a request that carries a query or goes to another path is not
    // taken for a check.
    int checks()
    {
        int n = 0;
        for (const auto& target : server.requestTargets())
            n += target == "/products.json" ? 1 : 0;
        return n;
    }

    ShellServices services;
    juce::ValueTree mainView { IDs::MAINVIEW };
    ferrin::testing::LoopbackHttpServer server;
    // Has to stay below server: its initializer reads the server's base URL.
    UpdateChecker checker { std::make_unique<ferrin::testing::LoopbackRedirectClient> (server.baseUrl()) };
    PartsState parts;
    // Declared last because the page refers to the members above, which must still exist while it
    // is destroyed.
    std::unique_ptr<ConnectToDevicePage> page;
};

// The switch of the online update check, as the loopback server sees it.
TEST_F (ConnectPageTest, TheUpdateSwitchStoresPingsAndChecks)
{
    // An empty stored means the key is absent, and an empty switchTo means the switch is left
    // alone. checksAfter is the total for the case, including checksAtStart: "switched on" starts
    // with 0 and ends with 1, so its check comes from the switch.
    struct Case
    {
        const char* name;
        std::optional<bool> stored;
        std::optional<bool> switchTo;
        bool storedAfter;
        int pingsAtStart, checksAtStart;
        const char* togglePing;
        int checksAfter;
    };
    const Case cases[] = {
        { "no key", std::nullopt, std::nullopt, true, 1, 1, nullptr, 1 },
        { "stored off", false, std::nullopt, false, 0, 0, nullptr, 0 },
        { "switched off", true, false, false, 1, 1, "t=0", 1 },
        { "switched on", false, true, true, 0, 0, "t=1", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // create constructs the new page before its assignment frees the old one. Without this
        // reset two pages would be alive at once, and the old one would still be there while the
        // key changes.
        page.reset();
        user().removeValue (ConnectToDevicePage::updateCheckKey);
        // Asks whether a value is given, not whether it is true: "stored off" holds false and must
        // still be written.
        if (c.stored)
            user().setValue (ConnectToDevicePage::updateCheckKey, *c.stored);
        const auto requestsBefore = server.requestTargets().size();
        const auto pingsBefore = requestsWith ("a=fe");
        const auto checksBefore = checks();

        auto& p = open();
        EXPECT_EQ (p.getUpdateSwitch().getToggleState(), c.stored.value_or (true));
        ASSERT_TRUE (waitUntil ([&] { return server.requestTargets().size() >= requestsBefore + size_t (c.pingsAtStart + c.checksAtStart); }));
        if (c.switchTo)
        {
            // Setting the state without a notification sends no click, so the handler is called by
            // hand and runs exactly once.
            p.getUpdateSwitch().setToggleState (*c.switchTo, juce::dontSendNotification);
            p.buttonClicked (&p.getUpdateSwitch());
            // This count covers the whole test, not the case. It can be 1 because "t=0" and "t=1"
            // are each expected by a single case; a second case with the same fragment would need
            // a difference.
            ASSERT_TRUE (waitUntil ([&] { return requestsWith (c.togglePing) == 1; }));
        }
        ASSERT_TRUE (waitUntil ([&] { return checks() == checksBefore + c.checksAfter; }));
        // The ping of the switch carries "a=fe" too: "switched off" gives 1 at the start plus 1
        // for the switch, 2 in all.
        EXPECT_EQ (requestsWith ("a=fe") - pingsBefore, c.pingsAtStart + (c.switchTo ? 1 : 0));
        EXPECT_EQ (user().getBoolValue (ConnectToDevicePage::updateCheckKey, true), c.storedAfter);
        // Opening the page with no key stored must not write the default; the key appears when the
        // switch is used.
        EXPECT_EQ (user().containsKey (ConnectToDevicePage::updateCheckKey), c.stored.has_value() || c.switchTo.has_value());
        EXPECT_TRUE (requestsWith ("v=1.10.4") >= 1 || c.pingsAtStart == 0);
        // Nothing else arrives (a check or ping too many would show by now).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (checks(), checksBefore + c.checksAfter);
    }
}

TEST_F (ConnectPageTest, ANewerVersionSlidesTheBannerInWithItsLink)
{
    auto& p = open();
    // The position alone is not enough: the animator must also have let go of the banner, or later
    // checks could meet a slide still in progress.
    ASSERT_TRUE (pumpUntil ([&p] { return p.getBanner().getX() == 0 && p.getBanner().isVisible()
                                       && ! juce::Desktop::getInstance().getAnimator().isAnimating (&p.getBanner()); }));
    EXPECT_EQ (p.getBanner().link.toString (true), "https://example.org/ferrin");
    EXPECT_FALSE (p.getBanner().isHidden());
}

// The checker reports on its own thread, at any moment after the page is made: before the window
// has laid the page out, say. A relaxed flag orders nothing, so what the page does after it is as
// unordered with the report as the window's work is with a real check's.
TEST_F (ConnectPageTest, AReportOnTheCheckersThreadBeforeTheFirstLayoutRacesNothing)
{
    // With the check off the page sends no request of its own, so the report made below is the
    // only one.
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = create();
    std::atomic<bool> reported { false };
    std::thread report ([&p, &reported] {
        p.onUpdatesAvailable ({ "Ferrin", "9.9.9", "", "https://example.org/other" });
        reported.store (true, std::memory_order_relaxed);
    });
    // The result is kept and asserted after the join. A failed ASSERT returns from the test, and
    // destroying a thread that is still joinable ends the whole program.
    const auto done = waitUntil ([&reported] { return reported.load (std::memory_order_relaxed); });
    // The layout comes before the join on purpose: join orders the thread's work before what
    // follows, which would hide a race between the report and the layout.
    p.setBounds (0, 0, 900, 700);
    report.join();
    ASSERT_TRUE (done);
    ASSERT_TRUE (pumpUntil ([&p] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&p.getBanner()); }));
    EXPECT_NE (p.getBanner().link.toString (true), "https://example.org/other");
}

TEST_F (ConnectPageTest, AReportWithTheCheckSwitchedOffSlidesTheBannerOut)
{
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = open();
    // Puts the banner by hand where a finished slide would leave it, so that there is something to
    // slide out.
    p.getBanner().setBounds (0, 0, 900, 32);
    p.getBanner().setVisible (true);
    // The test's thread blocks in join and runs no messages meanwhile, so onUpdatesAvailable has
    // to return without waiting for the message thread.
    std::thread ([&p] { p.onUpdatesAvailable ({ "Ferrin", "9.9.9", "", "https://example.org/other" }); }).join();
    ASSERT_TRUE (pumpUntil ([&p] { return p.getBanner().getX() == 900 && ! juce::Desktop::getInstance().getAnimator().isAnimating (&p.getBanner()); }));
    EXPECT_TRUE (p.getBanner().isHidden());
    EXPECT_NE (p.getBanner().link.toString (true), "https://example.org/other");
}

TEST (ConnectPageLifetime, ACheckThatEndsAfterThePageIsGoneReachesNothing)
{
    ShellServices services;
    auto service = std::make_shared<ferrin::testing::FakeService>();
    service->answer = newerProducts;
    // Holding starts before the page is made, so the check stays unanswered until the test lets it
    // go.
    service->setHold (true);
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (service) };
    PartsState parts;
    juce::ValueTree mainView { IDs::MAINVIEW };
    {
        // The page's other clients get a service of their own, so that waitingCount below sees the
        // check alone. The block ends the page while that request is still held, so its destructor
        // must not wait for the answer.
        ConnectToDevicePage page (
            services.devices(), mainView, services.settings, services.poller, services.api, true, checker,
            [] { return std::make_unique<ferrin::testing::FakeClient> (std::make_shared<ferrin::testing::FakeService>()); },
            stubParts (parts));
        ASSERT_TRUE (waitUntil ([&] { return service->waitingCount() == 1; }));
    }
    service->setHold (false);
    ASSERT_TRUE (waitUntil ([&] { return service->returnedCount() == 1; }));
    // Whatever was posted finds no page.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST_F (ConnectPageTest, AcceptsADropOfOneOsFileWhenOneDeviceIsAvailable)
{
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = open();
    struct Case
    {
        const char* name;
        juce::StringArray files;
        int rows;
        bool os;
        bool accepted;
    };
    const Case cases[] = {
        { "one OS file, one row", { "/x/os.syx" }, 1, true, true },
        { "two files", { "/x/os.syx", "/x/b.syx" }, 1, true, false },
        { "upper-case SYX: kinds are told without regard to case", { "/x/OS.SYX" }, 1, true, true },
        { "no row", { "/x/os.syx" }, 0, true, false },
        { "two rows", { "/x/os.syx" }, 2, true, false },
        { "a .syx that is no OS image", { "/x/os.syx" }, 1, false, false },
    };
    for (const auto& c : cases)
    {
        // The stubs and isOsSyxFile read the state at each call, so one open page serves every
        // case.
        parts.rows = c.rows;
        parts.osFile = c.os;
        EXPECT_EQ (p.isInterestedInFileDrag (c.files), c.accepted) << c.name;
    }

    // The last case left osFile false; the drop below needs an OS file and one available row
    // again.
    parts.rows = 1;
    parts.osFile = true;
    p.fileDragEnter ({ "/x/os.syx" }, 5, 5);
    EXPECT_TRUE (p.getDropOverlay().isVisible());
    p.fileDragExit ({ "/x/os.syx" });
    EXPECT_FALSE (p.getDropOverlay().isVisible());
    p.fileDragEnter ({ "/x/os.syx" }, 5, 5);
    p.filesDropped ({ "/x/os.syx" }, 5, 5);
    EXPECT_FALSE (p.getDropOverlay().isVisible());
    // ValueTree equality compares the underlying object, not the contents, so this holds when the
    // page passes on the very tree the stub returned.
    EXPECT_EQ (parts.connected, parts.firstConnection);
    EXPECT_EQ (parts.connectedOsFile, "/x/os.syx");
}

TEST_F (ConnectPageTest, OnlyAFinishedOsUpgradeShowsTheEndOverlay)
{
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = open();
    struct Case
    {
        int type, status;
        bool shows;
    };
    // The case that shows the overlay comes last, because the page is shared and nothing here
    // hides the overlay again.
    for (const auto& c : { Case { FerrinTaskType::osUpgrade, FerrinTaskStatus::failed, false },
                           Case { FerrinTaskType::copy, FerrinTaskStatus::done, false },
                           Case { FerrinTaskType::osUpgrade, FerrinTaskStatus::done, true } })
    {
        auto task = std::make_shared<FerrinTask> (c.type, Locurl(), Locurl(), 0, true, false);
        p.taskAdded (task);
        task->status = c.status;
        // The callback is fired off the message thread and delivered through the message loop,
        // which the next line runs for 20 ms.
        std::thread ([task] { task->fireCallbackAsync (&FerrinTask::Listener::statusChanged); }).join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (p.getEndOverlay().isVisible(), c.shows) << c.type << " " << c.status;
    }

    // A task that outlives the page no longer calls it.
    auto task = std::make_shared<FerrinTask> (FerrinTaskType::osUpgrade, Locurl(), Locurl(), 0, true, false);
    p.taskAdded (task);
    // From here on p refers to a destroyed page, so the check looks at the task alone.
    page.reset();
    EXPECT_TRUE (task->listeners.isEmpty());
}

TEST_F (ConnectPageTest, TheSysexLinkOpensTheLegacyPage)
{
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = open();
    p.getSysexLink().onClick();
    EXPECT_EQ ((int) mainView[IDs::previousPage], 0);
    EXPECT_EQ ((int) mainView[IDs::page], 5);
}

// Bounds in a 900 x 700 page: the column is 612 wide at x0 = 144.
TEST_F (ConnectPageTest, LaysOutTheColumnFromTheBottomUp)
{
    user().setValue (ConnectToDevicePage::updateCheckKey, false);
    auto& p = open();
    EXPECT_EQ (parts.pollerCalls, 2); // both parts start from the poller's lists
    // The bands stack upwards: the port selector ends at 452 + 128 = 580, where the trouble text
    // starts, and the title starts at 388, where the previously used list ends (36 + 352). The
    // column is centred, (900 - 612) / 2 = 144; the title and hint reach 2 pixels beyond it on
    // each side, the list 8.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        { &p.getEndOverlay(), { 0, 0, 900, 700 } },
        { &p.getDropOverlay(), { 0, 0, 900, 700 } },
        { &p.getBanner(), { 900, 0, 900, 32 } },
        { &p.getUpdateSwitch(), { 144, 652, 612, 32 } },
        { &p.getTrouble(), { 144, 580, 612, 40 } },
        { &p.getSysexLink(), { 291, 601, 186, 15 } },
        { &p.getPortSelector(), { 144, 452, 612, 128 } },
        { &p.getHint(), { 142, 430, 616, 20 } },
        { &p.getTitle(), { 142, 388, 616, 40 } },
        { &p.getPreviouslyUsed(), { 136, 36, 628, 352 } },
    };
    for (const auto& [component, bounds] : table)
        EXPECT_EQ (component->getBounds(), bounds) << (&component - &table[0].first);

    // A page too small for its bands: nothing gets a negative size.
    p.setBounds (0, 0, 200, 100);
    for (auto* child : p.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
    // The list takes the height the fixed bands leave over, so it is the one that shrinks to
    // nothing.
    EXPECT_EQ (p.getPreviouslyUsed().getHeight(), 0);
}
} // namespace
