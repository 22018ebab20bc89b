#include "pages/connect/connect_to_device_page.h"
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"
#include "testing/fake_http_client.h"
#include "testing/loopback_http_server.h"
#include "testing/loopback_redirect_client.h"
#include "tests/app/shell_fixture.h"

namespace
{
// The viewer with the application's own pages; the update service is a loopback server.
class ApplicationPagesTest : public ::testing::Test
{
protected:
    ApplicationPagesTest() { viewer.setSize (900, 700); }

    ConnectToDevicePage& connectPage() { return dynamic_cast<ConnectToDevicePage&> (viewer.getPage (0)); }
    juce::ValueTree mainView() { return services.tree.getChildWithName (IDs::MAINVIEW); }

    ferrin::testing::LoopbackHttpServer server;
    ShellServices services;
    MainPageViewer viewer { services.tree, services.api, services.poller, services.listingCache, services.settings, true,
                            std::make_unique<ApplicationPageFactory>(), ferrin::testing::loopbackClients (server.baseUrl()) };
};

TEST_F (ApplicationPagesTest, TheSysexLinkOpensTheLegacyPageAndItsCloseButtonReturns)
{
    connectPage().getSysexLink().onClick();
    auto* legacy = dynamic_cast<LegacyOSUpgradePage*> (viewer.getLegacyPage());
    ASSERT_NE (legacy, nullptr);
    EXPECT_EQ (legacy->getParentComponent(), &viewer);
    EXPECT_EQ (legacy->getBounds(), viewer.getLocalBounds());

    legacy->closeButton.onClick();
    EXPECT_EQ ((int) mainView()[IDs::page], 0);
    EXPECT_EQ ((int) mainView()[IDs::previousPage], 5);
    EXPECT_EQ (legacy->getParentComponent(), nullptr);
    EXPECT_EQ (viewer.getShownPage(), 0);

    connectPage().getSysexLink().onClick();
    EXPECT_EQ (viewer.getLegacyPage(), legacy);
    EXPECT_EQ (legacy->getParentComponent(), &viewer);
}

TEST_F (ApplicationPagesTest, TheStartUpCheckAndPingGoThroughTheViewersClients)
{
    // A fresh settings file: the check is on, the ping and the check reach the loopback server.
    ASSERT_TRUE (ferrin::testing::waitUntil ([this] { return server.requestTargets().size() >= 2; }));
    const auto targets = server.requestTargets();
    EXPECT_NE (std::find (targets.begin(), targets.end(), "/products.json"), targets.end());
    EXPECT_TRUE (std::any_of (targets.begin(), targets.end(), [] (const std::string& t) { return t.find ("a=fe") != std::string::npos; }));
}

// A dead DNS server: the name lookups of the start-up check and ping never return and nothing can
// interrupt them. The viewer, torn down on the message thread at quit, goes at once; the clients
// stay alive until their requests end.
TEST (ApplicationPagesQuit, TheViewerGoesAtOnceWhileTheCheckAndThePingAreStuckInANameLookup)
{
    ShellServices services;
    std::vector<std::shared_ptr<ferrin::testing::FakeService>> lookups;
    auto viewer = std::make_unique<MainPageViewer> (services.tree, services.api, services.poller, services.listingCache,
                                                    services.settings, true, std::make_unique<ApplicationPageFactory>(), [&lookups] {
                                                        auto service = std::make_shared<ferrin::testing::FakeService>();
                                                        service->setHold (true);
                                                        service->honourCancel = false;
                                                        lookups.push_back (service);
                                                        return std::make_unique<ferrin::testing::FakeClient> (service);
                                                    });
    const auto stuck = [&lookups] {
        return std::count_if (lookups.begin(), lookups.end(), [] (const auto& s) { return s->waitingCount() == 1; });
    };
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return stuck() == 2; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    viewer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 500.0);
    EXPECT_EQ (stuck(), 2);
    for (const auto& lookup : lookups)
        EXPECT_FALSE (lookup->clientDestroyed.load());

    for (const auto& lookup : lookups)
        lookup->setHold (false);
    EXPECT_TRUE (ferrin::testing::waitUntil ([&] {
        return std::all_of (lookups.begin(), lookups.end(), [] (const auto& s) { return s->clientDestroyed.load(); });
    }));
    // Whatever the ended requests posted finds no page.
    ferrin::testing::pumpPostedMessages();
}
} // namespace
