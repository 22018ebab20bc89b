#include "pages/connect/update_notification_component.h"

#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/look_and_feel_test.h"
#include "testing/ui/recording_graphics_context.h"

namespace
{
using ferrin::testing::pumpUntil;

// The page's part: the banner lies right of its host while hidden and is not visible at first.
class BannerTest : public ferrin::testing::LookAndFeelTest
{
protected:
    BannerTest()
    {
        host.setBounds (0, 0, 400, 100);
        host.addChildComponent (banner);
        banner.setBounds (400, 0, 400, 32);
        banner.openLink = [this] (const juce::URL& url) {
            opened.add (url.toString (true));
            return true;
        };
    }

    // Straight to the banner: while it slides, the animator's proxy takes its place on screen and a
    // real click never reaches it, yet the banner must still behave if one does.
    void clickDirectly()
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &banner, &banner, now, { 10.0f, 10.0f },
                                      now, 1, false);
        banner.mouseUp (event);
    }

    ~BannerTest() override { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false); }

    bool standsAt (int x)
    {
        return banner.getX() == x && banner.isVisible() && ! juce::Desktop::getInstance().getAnimator().isAnimating (&banner);
    }

    juce::Component host;
    UpdateNotificationComponent banner { "New version available! Click to open in browser", UpdateNotificationComponent::supportPage() };
    juce::StringArray opened;
};

TEST_F (BannerTest, StartsHiddenWithTheSupportPage)
{
    EXPECT_TRUE (banner.isHidden());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_TRUE (banner.link.toString (true).endsWith ("/support/?connection=ferrin"));
    EXPECT_TRUE (banner.link.toString (true).startsWith ("https://"));
}

TEST_F (BannerTest, SlidesInThenAClickOpensTheLinkAndSlidesOut)
{
    ferrin::testing::DesktopMouse mouse (host);
    banner.link = juce::URL ("https://example.org/new");
    banner.slideIn();
    EXPECT_FALSE (banner.isHidden());
    ASSERT_TRUE (pumpUntil ([this] { return standsAt (0); }));
    EXPECT_FALSE (banner.isHidden());

    mouse.click ({ 200, 16 });
    EXPECT_EQ (opened, juce::StringArray ("https://example.org/new"));
    EXPECT_TRUE (banner.isHidden());
    ASSERT_TRUE (pumpUntil ([this] { return standsAt (400); }));
    // The animator shows the banner again at the end of the slide: off the page it stays hidden.
    EXPECT_TRUE (banner.isHidden());
    EXPECT_EQ (opened.size(), 1);
}

TEST_F (BannerTest, AClickDuringASlideOnlyOpensTheLink)
{
    banner.setBounds (0, 0, 400, 32);
    banner.setVisible (true);
    ASSERT_FALSE (banner.isHidden());

    // Sliding out: the banner is hidden and the click neither opens nor slides.
    banner.slideOut();
    clickDirectly();
    EXPECT_TRUE (opened.isEmpty());
    ASSERT_TRUE (pumpUntil ([this] { return standsAt (400); }));

    // Sliding in: the link opens once, no slide out follows.
    banner.slideIn();
    clickDirectly();
    EXPECT_EQ (opened.size(), 1);
    ASSERT_TRUE (pumpUntil ([this] { return standsAt (0); }));
    EXPECT_FALSE (banner.isHidden());
}

TEST_F (BannerTest, AClickOnAHiddenBannerSlidesItIn)
{
    clickDirectly();
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_FALSE (banner.isHidden());
    EXPECT_TRUE (pumpUntil ([this] { return standsAt (0); }));
}

TEST_F (BannerTest, PaintsItsBandInsetAndNothingAtEightPixels)
{
    const auto background = juce::Colour (0xff000000);
    for (const auto& [height, band] : { std::pair { 32, juce::Rectangle<int> (0, 4, 400, 24) }, std::pair { 8, juce::Rectangle<int>() } })
    {
        banner.setBounds (0, 0, 400, height);
        juce::Image image (juce::Image::ARGB, 400, height, true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            banner.paintEntireComponent (g, true);
        }
        const auto drawn = ferrin::testing::boundsOfNonBackground (image, background);
        EXPECT_EQ (drawn, band) << height;
        if (! band.isEmpty())
        {
            EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, 2, 5), juce::Colour (0xff646464)));
            const auto text = ferrin::testing::recordPainting (banner)->findTextRun ("New version available! Click to open in browser");
            ASSERT_TRUE (text.has_value());
            EXPECT_EQ (text->colour, juce::Colour (0xfff0f0f0));
        }
    }
}
} // namespace
