// The firmware warning strip: its layout, its colours and the page its button opens.
#include <gtest/gtest.h>

#include "pages/warning_strip.h"
#include "services/update_checker.h"
#include "testing/fake_http_client.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"
#include "ui/panels/maker_web_site.h"

namespace
{
// The members are built in the order they are declared: the checker's client needs the service,
// and the strip needs the checker. Keeping the service in a shared_ptr lets a test change the
// answer after the client has been given it.
class FirmwareWarningStrip : public ferrin::testing::LookAndFeelTest
{
protected:
    FirmwareWarningStrip()
    {
        // Records the link in place of opening a browser; true reports the opening as done.
        strip.openLink = [this] (const juce::String& link) {
            opened.add (link);
            return true;
        };
    }

    std::shared_ptr<ferrin::testing::FakeService> service = std::make_shared<ferrin::testing::FakeService>();
    UpdateChecker checker { std::make_unique<ferrin::testing::FakeClient> (service) };
    WarningStrip strip { checker };
    juce::StringArray opened;
};

TEST_F (FirmwareWarningStrip, LayoutByWidth)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> glyph, button, message;
    };
    // At width 800 the button ends at 792, 8 short of the edge, and the message runs from 32 to
    // 688, 4 short of the button. At 100 the button shrinks to the 56 left between 36 and 92 and
    // the message to nothing. At 20 the glyph takes the whole strip, and the other widths stop at
    // 0 instead of going negative.
    const Case cases[] = {
        { 800, 32, { 0, 0, 32, 32 }, { 692, 6, 100, 20 }, { 32, 0, 656, 32 } },
        { 100, 32, { 0, 0, 32, 32 }, { 36, 6, 56, 20 }, { 32, 0, 0, 32 } },
        { 20, 10, { 0, 0, 20, 10 }, { 24, 6, 0, 0 }, { 20, 0, 0, 10 } },
    };
    for (const auto& c : cases)
    {
        strip.setSize (c.width, c.height);
        EXPECT_EQ (strip.getGlyphLabel().getBounds(), c.glyph) << c.width;
        EXPECT_EQ (strip.getDownloadButton().getBounds(), c.button) << c.width;
        EXPECT_EQ (strip.getMessageLabel().getBounds(), c.message) << c.width;
    }
    EXPECT_EQ (strip.getGlyphLabel().getText(), juce::String::charToString (0xf071));
    EXPECT_EQ (strip.getDownloadButton().getButtonText(), "Download Firmware");
    EXPECT_EQ (strip.getMessageLabel().getText(), "");
    EXPECT_EQ (strip.getMessageLabel().getFont().getHeight(), 12.5f);
}

TEST_F (FirmwareWarningStrip, RedWithAWhiteButton)
{
    strip.setSize (800, 32);
    const auto image = ferrin::testing::paintComponent (strip);
    // The point lies on the message label, whose text is still empty, so the strip's own colour
    // shows there. The second point is just inside the button, which starts at (692, 6).
    EXPECT_EQ (ferrin::testing::pixelAt (image, 400, 2), juce::Colour (0xffd20000));
    EXPECT_EQ (ferrin::testing::pixelAt (image, 700, 8), juce::Colour (0xfffafafa));
}

TEST_F (FirmwareWarningStrip, DownloadBeforeAnyCheckOpensTheMakersSite)
{
    strip.setProductType (47);
    strip.getDownloadButton().triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the link is
    // recorded.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (opened, juce::StringArray { getMakerWebSite().toString (true) });
}

TEST_F (FirmwareWarningStrip, DownloadOpensTheDevicesOsPageFromTheProductsList)
{
    service->answer = R"({"products":[{"product_name":"Osprey OS","link":"https://example.org/osprey-os","versions":[{"version_name":"1.50","download_url":"https://d"}]}]})";
    checker.checkForUpdates ("Ferrin", "1.10.4");
    ASSERT_TRUE (ferrin::testing::waitUntil ([&] { return ! checker.getLastAnswer().empty(); }));

    // Product type 23 leads to the entry "Osprey OS"; these numbers are not the legacy SysEx
    // types, where Osprey is 13. The product's link is expected, not the version's download_url.
    strip.setProductType (23);
    strip.getDownloadButton().triggerClick();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! opened.isEmpty(); }));
    EXPECT_EQ (opened, juce::StringArray { "https://example.org/osprey-os" });
}
} // namespace
