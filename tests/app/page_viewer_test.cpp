/*
 * Checks that PageViewer builds its pages up front and then shows the one whose number is in
 * CURRENTPAGE. A change of that property only marks an update as pending; the layout follows when
 * the message loop runs, so the tests pump messages before they look at bounds. Recording
 * factories stand in for the real pages, except in the last test, which uses the viewer's own.
 */
#include <gtest/gtest.h>

#include "app/page_viewer.h"
#include "pages/drop/drop_page.h"
#include "pages/explore/explorer_page.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/recording_facade.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
class PageArea : public ferrin::testing::LookAndFeelTest
{
protected:
    // The member and the tree's child are handles to one node, so a property set through
    // currentPage is seen by the viewer.
    PageArea()
    {
        tree.appendChild (currentPage, nullptr);
        currentPage.setProperty (IDs::page, 0, nullptr);
    }

    // Factories that record what they were given.
    std::vector<std::pair<int, PageViewer::PageFactory>> recordingFactories()
    {
        // The lambdas hold a pointer to the fixture, which outlives the viewers because those are
        // locals of the tests.
        std::vector<std::pair<int, PageViewer::PageFactory>> factories;
        for (auto number : { 1, 2 })
            factories.emplace_back (number, [this, number] (juce::ValueTree given, FerrinApiIfc& api, ListingCache& listing) {
                // Comparing addresses proves that the very same cache is handed on and not a copy.
                // The tree check works alike, as ValueTree equality means the same node.
                EXPECT_EQ (&listing, &cache);
                built.add (juce::String (number));
                EXPECT_EQ (given, tree);
                EXPECT_EQ (&api, &facade);
                return std::make_unique<juce::Component> ("page " + juce::String (number));
            });
        return factories;
    }

    juce::ValueTree tree { IDs::TREE };
    juce::ValueTree currentPage { IDs::CURRENTPAGE };
    ferrin::testing::RecordingFacade facade;
    ferrin::testing::DeviceRegistryStandIn registry;
    // Declared after the registry, which it is built from.
    ListingCache cache { registry, juce::ValueTree (IDs::DEVICES) };
    juce::StringArray built;
};

TEST_F (PageArea, FollowsCurrentPageOnItsNextUpdate)
{
    PageViewer viewer (tree, facade, cache, recordingFactories());
    // Both pages exist, in the order of the factories, before either has been selected.
    EXPECT_EQ (built, (juce::StringArray { "1", "2" }));
    viewer.setSize (600, 400);
    auto* drop = viewer.getPage (1);
    auto* explore = viewer.getPage (2);
    ASSERT_NE (drop, nullptr);
    ASSERT_NE (explore, nullptr);
    EXPECT_EQ (viewer.getPage (3), nullptr);

    // Page 0, the value at start-up, leaves the area empty.
    EXPECT_TRUE (drop->getBounds().isEmpty());
    EXPECT_TRUE (explore->getBounds().isEmpty());

    struct Step
    {
        // A void value stands for removing the property altogether.
        juce::var page;
        juce::Rectangle<int> drop, explore;
    };
    const juce::Rectangle<int> all (0, 0, 600, 400), none;
    // The steps share one viewer, so each starts from the layout of the step before. Removing the
    // property after page 1 leaves page 1 in view, while 7 and -3, which have no page, empty the
    // area.
    const Step steps[] = { { 2, none, all }, { 1, all, none }, { juce::var(), all, none }, { 7, none, none }, { -3, none, none } };
    for (const auto& step : steps)
    {
        if (step.page.isVoid())
            currentPage.removeProperty (IDs::page, nullptr);
        else
            currentPage.setProperty (IDs::page, step.page, nullptr);
        // Until the pending update has run, the bounds are still those of the previous step.
        ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! viewer.isUpdatePending(); }));
        EXPECT_EQ (drop->getBounds(), step.drop) << step.page.toString();
        EXPECT_EQ (explore->getBounds(), step.explore) << step.page.toString();
        // Only the page in view is visible: a hidden page's controls would take the focus.
        EXPECT_EQ (drop->isVisible(), ! step.drop.isEmpty()) << step.page.toString();
        EXPECT_EQ (explore->isVisible(), ! step.explore.isEmpty()) << step.page.toString();
    }
}

TEST_F (PageArea, SeveralChangesInARowGiveOneLayout)
{
    PageViewer viewer (tree, facade, cache, recordingFactories());
    viewer.setSize (600, 400);
    // Both changes come before the message loop runs, so the update finds only the last value, 1,
    // and page 2 stays empty.
    currentPage.setProperty (IDs::page, 2, nullptr);
    currentPage.setProperty (IDs::page, 1, nullptr);
    EXPECT_TRUE (viewer.getPage (1)->getBounds().isEmpty()); // not before the update
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return ! viewer.getPage (1)->getBounds().isEmpty(); }));
    EXPECT_TRUE (viewer.getPage (2)->getBounds().isEmpty());
}

TEST_F (PageArea, TheApplicationsFactoriesMakeTheDropAndExplorePages)
{
    // The fixture's tree starts with CURRENTPAGE alone. The real pages work with more of it, such
    // as COLUMNS, where the explorer adds its nodes.
    for (const auto& type : { IDs::DEVICES, IDs::COLUMNS, IDs::AUDIOPREVIEW })
        tree.appendChild (juce::ValueTree (type), nullptr);
    // Without a factory argument the viewer falls back on the application's own.
    PageViewer viewer (tree, facade, cache);
    ASSERT_NE (viewer.getPage (1), nullptr);
    ASSERT_NE (viewer.getPage (2), nullptr);
    EXPECT_NE (dynamic_cast<DropPage*> (viewer.getPage (1)), nullptr);
    auto* explore = dynamic_cast<ExplorerPage*> (viewer.getPage (2));
    ASSERT_NE (explore, nullptr);
    // The page's EXPLORE node joins the tree, and each column its COLUMN node.
    EXPECT_EQ (tree.getChildWithName (IDs::EXPLORE), explore->getExploreTree());
    // The explorer page has two columns, each with a node of its own.
    EXPECT_EQ (tree.getChildWithName (IDs::COLUMNS).getNumChildren(), 2);
}
} // namespace
