#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class FerrinApiIfc;
class ListingCache;

// The device view's page area: builds the device pages once, from a table of page factories, and
// gives the whole area to the page whose number CURRENTPAGE "page" holds (every other page keeps
// an empty rectangle and is hidden, so that the keyboard cannot reach it). The main menu chooses the
// page; the viewer only follows, one layout per message-loop pass, and gives the keyboard focus to
// the first control of a page that comes into view (FirstFocus). Message thread only.
class PageViewer : public juce::Component,
                   public juce::ValueTree::Listener,
                   public juce::AsyncUpdater
{
public:
    using PageFactory = std::function<std::unique_ptr<juce::Component> (juce::ValueTree tree, FerrinApiIfc&, ListingCache&)>;

    // The application's pages: 1 the drop page, 2 the explore page.
    static std::vector<std::pair<int, PageFactory>> makePageFactories();

    PageViewer (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache);
    // With other factories, for tests.
    PageViewer (juce::ValueTree tree, FerrinApiIfc& api, ListingCache& listingCache,
                const std::vector<std::pair<int, PageFactory>>& factories);
    ~PageViewer() override;

    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void handleAsyncUpdate() override;

    // The page of a number; nullptr when there is none.
    juce::Component* getPage (int pageNumber) const;

private:
    std::vector<std::pair<int, std::unique_ptr<juce::Component>>> pages;
    juce::ValueTree currentPage;
    int pageInView = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageViewer)
};
