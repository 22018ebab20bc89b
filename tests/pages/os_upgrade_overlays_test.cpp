/*
 * Covers the overlays that belong to an OS upgrade and the choice of the firmware link for a
 * device. The end overlay's behaviour is tested in a real desktop window, because key presses and
 * focus need a peer, whereas the painting tests render without one. The link tests put a canned
 * products list behind a fake HTTP client, let the UpdateChecker fetch it, and record the links
 * that would be opened.
 */
#include "pages/connect/firmware_link.h"
#include "pages/connect/os_upgrade_drop_overlay.h"
#include "pages/connect/os_upgrade_end_overlay.h"

#include "services/update_checker.h"
#include "testing/fake_http_client.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"
#include "ui/panels/maker_web_site.h"

namespace
{
using ferrin::testing::pumpUntil;

// A window holding the overlay hidden, as the connect page does.
class EndOverlayTest : public ferrin::testing::LookAndFeelTest
{
protected:
    // The overlay starts hidden, so a test's own setVisible (true) is the change it reacts to. The
    // ASSERT at the end returns only from this helper and does not stop the calling test.
    void open (bool needsConfirmation)
    {
        overlay = std::make_unique<OsUpgradeEndOverlay> (needsConfirmation);
        host.setSize (800, 600);
        host.addChildComponent (*overlay);
        overlay->setBounds (host.getLocalBounds());
        host.addToDesktop (0);
        host.setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return host.isShowing() && host.getPeer() != nullptr; }));
    }

    // Sends the key through the window's peer, so it reaches the overlay by way of keyboard focus,
    // unlike a direct call of keyPressed.
    void press (int keyCode)
    {
        host.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }

    ~EndOverlayTest() override { host.removeFromDesktop(); }

    juce::Component host;
    std::unique_ptr<OsUpgradeEndOverlay> overlay;
};

TEST_F (EndOverlayTest, WithoutConfirmationItHidesItselfAfterOnePass)
{
    open (false);
    overlay->setVisible (true);
    // Hiding must not happen inside setVisible itself, only once messages are pumped.
    EXPECT_TRUE (overlay->isVisible()); // the click arrives later
    EXPECT_TRUE (pumpUntil ([this] { return ! overlay->isVisible(); }));
}

TEST_F (EndOverlayTest, WithConfirmationItStaysUntilOneOfThreeKeys)
{
    for (const int key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        // Each key gets a fresh overlay, since the one before was dismissed.
        open (true);
        overlay->setVisible (true);
        // Focus arrives asynchronously, and a key sent before it would not reach the overlay.
        ASSERT_TRUE (pumpUntil ([this] { return overlay->hasKeyboardFocus (false); })) << key;

        // Other keys pass on.
        EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
        press ('x');
        EXPECT_TRUE (overlay->isVisible());

        // A second finished upgrade changes nothing.
        overlay->setVisible (true);
        press (key);
        EXPECT_TRUE (pumpUntil ([this] { return ! overlay->isVisible(); })) << key;
        // Takes the window down and detaches the old overlay, so that the next open() starts from
        // an empty host.
        host.removeFromDesktop();
        host.removeAllChildren();
    }
}

TEST_F (EndOverlayTest, OkHidesItAndIsCentredInTheBottomBand)
{
    open (true);
    overlay->setVisible (true);
    // The page inset by 16 is 768 by 568. Its bottom band of 200 starts at 16 + 568 - 200 = 384,
    // and a button 40 high sits 80 below that, at 464. Across, (800 - 100) / 2 gives 350.
    EXPECT_EQ (overlay->getOkButton().getBounds(), juce::Rectangle<int> (350, 16 + 568 - 200 + 80, 100, 40));
    overlay->getOkButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return ! overlay->isVisible(); }));

    // A page smaller than the button: the band has no height and the button centres on its line.
    overlay->setBounds (0, 0, 20, 20);
    // The button keeps its size and its centre falls on (16, 16), the corner of the inset: 16 - 50
    // = -34 and 16 - 20 = -4.
    EXPECT_EQ (overlay->getOkButton().getBounds(), juce::Rectangle<int> (-34, -4, 100, 40));
}

using OverlayPainting = ferrin::testing::LookAndFeelTest;

TEST_F (OverlayPainting, TheEndOverlayDimsAndCentresItsTexts)
{
    OsUpgradeEndOverlay overlay (true);
    overlay.setBounds (0, 0, 800, 600);
    const auto image = ferrin::testing::paintComponent (overlay);
    EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, 2, 2), juce::Colour (0xe6000000)));
    // The recording keeps each text with its colour, font and bounds, which could not be read back
    // reliably from pixels.
    const auto recording = ferrin::testing::recordPainting (overlay);
    const auto title = recording->findTextRun ("OS UPGRADE");
    ASSERT_TRUE (title.has_value());
    EXPECT_EQ (title->colour, juce::Colour (0xfffafafa));
    EXPECT_NEAR (title->bounds.getCentreX(), 400.0f, 1.0f);
    EXPECT_NEAR (title->bounds.getCentreY(), 100.0f + 65.0f, 2.0f);
    EXPECT_EQ (title->font.getTypefaceName(), "Grotesk Text 75");
}

TEST_F (OverlayPainting, TheDropOverlayLightensThePage)
{
    OSUpgradeDropOverlay overlay;
    overlay.setBounds (0, 0, 300, 200);
    const auto image = ferrin::testing::paintComponent (overlay);
    // Painted alone, the overlay stays translucent: alpha 0x54 is 84 of 255, about a third. The
    // tolerance of 1 allows for rounding in the blend.
    EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, 2, 2), juce::Colour (0x54ffffff), 1));
    const auto text = ferrin::testing::recordPainting (overlay)->findTextRun ("Drop to upgrade available device");
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (text->colour, juce::Colour (0xff1e1e1e));
    EXPECT_NEAR (text->bounds.getCentreX(), 150.0f, 1.0f);
}

// The firmware link from the checker's last answer.
class FirmwareLinkTest : public ::testing::Test
{
protected:
    // The check finishes later, so this waits until the checker holds exactly this text.
    // Successive calls in one test need different products, or the wait would end at once on the
    // earlier answer.
    void answer (const std::string& products)
    {
        service->answer = products;
        checker.checkForUpdates ("Ferrin", "1.10.4");
        ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return checker.getLastAnswer() == products; }));
    }

    // The link goes into the JSON without escaping, so an escape sequence in it is decoded by the
    // JSON parser.
    static std::string productsWithOspreyLink (const std::string& link)
    {
        return R"({"products":[{"product_name":"Osprey OS","link":")" + link
            + R"(","versions":[{"version_name":"1.50","download_url":"https://d"}]}]})";
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Shared with the client that the checker owns, so a test can still change the answer. It is
    // declared before the checker, whose initialiser uses it.
    std::shared_ptr<ferrin::testing::FakeService> service = std::make_shared<ferrin::testing::FakeService>();
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (service) };
    juce::StringArray opened;
    // Stands in for opening a browser and reports success, so a false from openFirmwareLink is a
    // refusal of the link itself.
    std::function<bool (const juce::String&)> recordOpen = [this] (const juce::String& link) {
        opened.add (link);
        return true;
    };
};

TEST_F (FirmwareLinkTest, BeforeAnyCheckItIsTheMakersWebSite)
{
    EXPECT_EQ (firmwareLinkFor (23, checker), getMakerWebSite().toString (true));
    EXPECT_TRUE (openFirmwareLink (23, checker, recordOpen));
    EXPECT_EQ (opened, juce::StringArray (getMakerWebSite().toString (true)));
}

TEST_F (FirmwareLinkTest, TakesTheLinkOfTheDevicesOsFromTheProductsList)
{
    answer (productsWithOspreyLink ("https://example.org/osprey-os"));
    EXPECT_EQ (firmwareLinkFor (23, checker), "https://example.org/osprey-os");
    // Another model has no entry: the web site.
    EXPECT_EQ (firmwareLinkFor (1, checker), getMakerWebSite().toString (true));
    EXPECT_TRUE (openFirmwareLink (23, checker, recordOpen));
    EXPECT_EQ (opened, juce::StringArray ("https://example.org/osprey-os"));
}

TEST_F (FirmwareLinkTest, LinksThatAreNotPlainHttpsOpenNothing)
{
    for (const std::string link : { "http://example.org/os", "file:///etc/passwd", "javascript:alert(1)", "https://example.org/\\u0007x",
                                    "https://example.org/$(touch x)" })
    {
        answer (productsWithOspreyLink (link));
        EXPECT_FALSE (openFirmwareLink (23, checker, recordOpen)) << link;
    }
    // Checked once after the loop, as `opened` gathers links over all rounds: a refused link must
    // not reach the callback.
    EXPECT_TRUE (opened.isEmpty());
}
} // namespace
