/*
 * Builds the pages up front as hidden children, then only shifts bounds and visibility between
 * them. The tree callbacks do no layout themselves: each requests an async update, and
 * handleAsyncUpdate() lays out first and moves the focus after. A resize of the component enters
 * resized() directly and so never touches the focus.
 */
#include "app/page_viewer.h"

#include "base/thread_checks.h"
#include "pages/drop/drop_page.h"
#include "pages/explore/explorer_page.h"
#include "state/identifiers.h"
#include "state/listing_cache.h"
#include "ui/first_focus.h"

// Each factory picks its page's subtrees out of the root tree. A child not there yet comes back as
// an invalid tree, so the root must be filled before a viewer is built.
std::vector<std::pair<int, PageViewer::PageFactory>> PageViewer::makePageFactories()
{
    return {
        { 1,
          [] (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache) -> std::unique_ptr<juce::Component> {
              return std::make_unique<DropPage> (tree.getChildWithName (IDs::DEVICES), tree.getChildWithName (IDs::LEGACYSYX), api,
                                                 tree.getChildWithName (IDs::MAINVIEW), listingCache);
          } },
        { 2,
          [] (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache) -> std::unique_ptr<juce::Component> {
              return std::make_unique<ExplorerPage> (tree.getChildWithName (IDs::DEVICES), tree.getChildWithName (IDs::COLUMNS),
                                                     tree.getChildWithName (IDs::AUDIOPREVIEW), tree.getChildWithName (IDs::CURRENTPAGE),
                                                     api, listingCache);
          } },
    };
}

PageViewer::PageViewer (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache)
    : PageViewer (tree, api, listingCache, makePageFactories())
{
}

PageViewer::PageViewer (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache,
                        const std::vector<std::pair<int, PageFactory>>& factories)
    : currentPage (tree.getChildWithName (IDs::CURRENTPAGE))
{
    for (const auto& [number, factory] : factories)
    {
        auto page = factory (tree, api, listingCache);
        // Added without being shown: resized() decides which page becomes visible. The child
        // pointer outlasts the move below, since only the owning pointer moves.
        addChildComponent (*page);
        pages.emplace_back (number, std::move (page));
    }
    // Shows the page the tree already names. pageInView stays -1, so the first async update still
    // treats that page as newly arrived.
    resized();
    currentPage.addListener (this);
}

PageViewer::~PageViewer()
{
    currentPage.removeListener (this);
}

juce::Component* PageViewer::getPage (int pageNumber) const
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (const auto& [number, page] : pages)
        if (number == pageNumber)
            return page.get();
    return nullptr;
}

void PageViewer::resized()
{
    // A missing or negative number leaves the pages as they are. A number without a page, say 3
    // with pages 1 and 2, empties and hides them all.
    const int current = currentPage.getProperty (IDs::page, -1);
    if (current < 0)
        return;
    for (auto& [number, page] : pages)
    {
        page->setBounds (number == current ? getLocalBounds() : juce::Rectangle<int>());
        // Hidden last, so that the focus a hidden page held has a shown page to go to.
        if (number == current)
            page->setVisible (true);
    }
    for (auto& [number, page] : pages)
        if (number != current)
            page->setVisible (false);
}

void PageViewer::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Requests made before the message loop gets here merge: page set to 2 and then back to 1
    // gives one pass, which reads 1.
    triggerAsyncUpdate();
}

void PageViewer::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void PageViewer::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void PageViewer::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void PageViewer::valueTreeParentChanged (juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void PageViewer::handleAsyncUpdate()
{
    // Layout comes first because a hidden page cannot take the focus.
    resized();
    repaint();

    const int current = currentPage.getProperty (IDs::page, -1);
    if (current < 0 || current == pageInView)
        return;
    // Recorded even when the focus may not move, so later updates for the same page do not pull
    // the focus away from where the user put it.
    pageInView = current;
    // A page chosen while the device view is out of view gets the focus when the view comes in.
    if (auto* page = getPage (current); page != nullptr && FirstFocus::mayMoveFocusTo (*this))
        (void) FirstFocus::giveTo (*page); // a page without a control to focus keeps it where it is
}
