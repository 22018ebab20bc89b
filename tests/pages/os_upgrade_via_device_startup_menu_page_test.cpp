/*
 * Calls the startup menu page's button handlers directly and follows them to the registered
 * listeners, then checks the page's layout and background at one fixed size.
 */
#include "pages/legacy_sysex/os_upgrade_via_device_startup_menu_page.h"

#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
// Adds a word for each call, so one string shows both the number and the order of the answers.
struct Answers : OSUpgradeViaDeviceStartupMenuPage::Listener
{
    void recoveryModeDeclined() override { record += "no "; }
    void recoveryModeAccepted() override { record += "yes "; }
    std::string record;
};

using StartupMenuPage = ferrin::testing::LookAndFeelTest;

TEST_F (StartupMenuPage, ReportsEachAnswerAndAsksTheSameAgain)
{
    OSUpgradeViaDeviceStartupMenuPage page;
    page.yesButton.onClick(); // nobody listens: nothing happens
    Answers answers;
    page.listeners.add (&answers);
    page.yesButton.onClick();
    page.noButton.onClick();
    page.yesButton.onClick();
    EXPECT_EQ (answers.record, "yes no yes ");
    // After removal the record must stay as it was. It also unregisters `answers`, which is
    // destroyed before the page.
    page.listeners.remove (&answers);
    page.noButton.onClick();
    EXPECT_EQ (answers.record, "yes no yes ");
}

TEST_F (StartupMenuPage, LaysOutOneCentredColumn)
{
    OSUpgradeViaDeviceStartupMenuPage page;
    page.setBounds (0, 0, 512, 464);
    // The column is 312 wide, and (512 - 312) / 2 gives 100; y0 is 86. The yes button starts at
    // 192, so that 192 + 120 ends flush with the column's right edge.
    const auto x = 100, y0 = (432 - 260) / 2;
    EXPECT_EQ (page.title.getBounds(), juce::Rectangle<int> (x, y0, 312, 44));
    EXPECT_EQ (page.explanation.getBounds(), juce::Rectangle<int> (x, y0 + 44, 312, 64));
    EXPECT_EQ (page.note.getBounds(), juce::Rectangle<int> (x, y0 + 120, 312, 32));
    EXPECT_EQ (page.question.getBounds(), juce::Rectangle<int> (x, y0 + 176, 312, 32));
    EXPECT_EQ (page.noButton.getBounds(), juce::Rectangle<int> (x, y0 + 208, 120, 32));
    EXPECT_EQ (page.yesButton.getBounds(), juce::Rectangle<int> (x + 192, y0 + 208, 120, 32));
    for (auto* child : page.getChildren())
        EXPECT_TRUE (child->isVisible());

    const auto image = ferrin::testing::paintComponent (page);
    EXPECT_TRUE (ferrin::testing::coloursMatch (ferrin::testing::pixelAt (image, 2, 2), juce::Colour (0xff1e1e1e)));
}
} // namespace
