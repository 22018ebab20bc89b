// A keyboard user walks the whole window by Tab, on every page and with each data source on each
// side of the explore page: every stop is a control the user can see, within the window and of some
// size, with the ring around it; and Return on the "+" of a device panel asks for a folder name only
// where that panel shows.
#include <gtest/gtest.h>

#include "app/device_view.h"
#include "explorers/column_view_component.h"
#include "explorers/computer_file_browser_component.h"
#include "pages/explore/explorer_page.h"
#include "testing/loopback_http_server.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/desktop_mouse.h"
#include "testing/ui/desktop_window.h"
#include "testing/ui/find_child.h"
#include "testing/ui/modal_answers.h"
#include "testing/ui/scoped_look_and_feel.h"
#include "testing/ui/snapshot_folder.h"
#include "tests/app/app_run.h"

namespace
{
using namespace ferrin::testing;

// The part of the component that every parent up to its window leaves in view, on the screen.
juce::Rectangle<int> visibleScreenArea (juce::Component& c)
{
    if (! c.isShowing())
        return {};
    auto area = c.getScreenBounds();
    for (auto* parent = c.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        area = area.getIntersection (parent->getScreenBounds());
    return area;
}

juce::String describe (juce::Component* c)
{
    if (c == nullptr)
        return "nothing";
    juce::String text;
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        text << typeid (*p).name() << " '" << p->getName() << "' " << p->getBounds().toString() << (p->getParentComponent() != nullptr ? " < " : "");
    return text;
}

bool isCreateFolderButton (juce::Component* c)
{
    auto* button = dynamic_cast<juce::Button*> (c);
    return button != nullptr && button->getTooltip() == "Create a folder";
}

class WholeWindowTabWalk : public ::testing::Test
{
protected:
    ~WholeWindowTabWalk() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        folder.deleteRecursively();
    }

    juce::ValueTree currentPage() { return run->tree.getChildWithName (IDs::CURRENTPAGE); }

    bool settled()
    {
        return pumpPostedMessages() && pumpUntil ([&] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
    }

    // Presses Tab until the focus comes round to where it started, checking every stop; then Return on
    // every "+" reached. Gives how many stops there were.
    int walk (const juce::String& where)
    {
        auto* peer = run->viewer->getPeer();
        if (peer == nullptr)
        {
            ADD_FAILURE() << where << ": no window";
            return 0;
        }
        // The window in front with the focus in it, as the user has it.
        if (! run->viewer->hasKeyboardFocus (true))
            giveFocus (*run->viewer);
        const auto window = run->viewer->getScreenBounds();
        std::vector<juce::Component::SafePointer<juce::Component>> stops;
        for (int i = 0; i < 200; ++i)
        {
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
            pumpPostedMessages();
            auto* c = juce::Component::getCurrentlyFocusedComponent();
            if (c == nullptr)
            {
                ADD_FAILURE() << where << ": Tab left the focus nowhere";
                break;
            }
            if (! stops.empty() && c == stops.front().getComponent())
                break;
            stops.emplace_back (c);
            const auto area = visibleScreenArea (*c);
            EXPECT_TRUE (run->viewer->isParentOf (c)) << where << ": " << describe (c);
            EXPECT_TRUE (c->getWidth() > 0 && c->getHeight() > 0) << where << ": " << describe (c);
            EXPECT_FALSE (area.isEmpty()) << where << ": " << describe (c);
            EXPECT_TRUE (window.contains (area)) << where << ": " << describe (c);
            EXPECT_FALSE (run->viewer->getFocusRing().getRingArea().isEmpty()) << where << ": no ring on " << describe (c);
            // A picture of the window with the ring on its third stop, to be looked at.
            if (stops.size() == 3)
                saveSnapshot (paintComponent (*run->viewer), "tab-walk " + where.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "));
        }

        ModalAnswers answers;
        for (auto& stop : stops)
            if (auto* c = stop.getComponent(); isCreateFolderButton (c))
            {
                const auto asked = answers.nameRequests.size();
                if (! giveFocus (*c))
                {
                    ADD_FAILURE() << where << ": cannot focus " << describe (c);
                    continue;
                }
                peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
                pumpPostedMessages();
                EXPECT_EQ (answers.nameRequests.size(), asked + 1) << where << ": " << describe (c);
                EXPECT_FALSE (visibleScreenArea (*c).isEmpty()) << where << ": " << describe (c);
            }
        return static_cast<int> (stops.size());
    }

    TrialDevice trial { 0.0 };
    ScopedNorvaneLookAndFeel lookAndFeel;
    LoopbackHttpServer server;
    juce::File folder { juce::File::createTempFile ("tab-walk") };
    std::unique_ptr<AppRun> run = std::make_unique<AppRun> (folder, server.baseUrl(), juce::Point<int> { 1280, 720 });
};

TEST_F (WholeWindowTabWalk, EveryStopOnEveryPageAndDataSourceIsShownInTheWindow)
{
    DesktopMouse mouse (*run->viewer);
    ASSERT_TRUE (pumpUntil ([&] { return run->selector().getConnectButton().isEnabled(); }));
    ASSERT_TRUE (settled());
    EXPECT_GT (walk ("connect page"), 0);

    mouse.click (run->centreOf (run->selector().getConnectButton()));
    ASSERT_TRUE (run->connectedThrough (trial));
    ASSERT_TRUE (settled());

    currentPage().setProperty (IDs::page, 1, nullptr);
    ASSERT_TRUE (settled());
    EXPECT_GT (walk ("drop page"), 0);

    currentPage().setProperty (IDs::page, 2, nullptr);
    ExplorerPage* page = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (page = findChild<ExplorerPage> (run->viewer->getPage (1))) != nullptr; }));
    auto& sources = page->getDataSourceSelector();
    auto& machines = page->getDeviceSelector().getComboBox();
    // The data storage's root listing brings the slot sources.
    ASSERT_TRUE (pumpUntil ([&] { return sources.getNumItems() >= 3 && machines.getNumItems() >= 2; }));
    ASSERT_TRUE (settled());

    for (int m = 0; m < machines.getNumItems(); ++m)
        for (int s = 0; s < sources.getNumItems(); ++s)
        {
            machines.setSelectedId (machines.getItemForIndex (m)->itemID, juce::sendNotificationSync);
            sources.setSelectedItemIndex (s, juce::sendNotificationSync);
            ASSERT_TRUE (settled());
            const auto where = "explore page, left " + machines.getText() + ", data source " + sources.getText() + " ("
                + juce::String (sources.getSelectedId()) + ")";
            EXPECT_GT (walk (where), 0) << where;
        }
}
} // namespace
