/*
 * Holds the set-up and painting that the slot panels share, and the panel that shows a single list
 * under a refresh button. setUpSlotPanel registers the panel as the button's listener, and the
 * panel's destructor takes it off again. A click goes straight to the list's refresh.
 */
#include "explorers/project_backup.h"

#include "base/thread_checks.h"
#include "ui/hue_palette.h"

namespace
{
constexpr int panelHue = 2;
}

void setUpSlotPanel (juce::Component& panel, juce::Button::Listener& listener, FsDataList& list, RefreshButton& button)
{
    panel.addAndMakeVisible (list);
    // An opaque panel must cover its whole area when painting, which the fill in paintSlotPanel
    // does.
    panel.setOpaque (true);
    list.setHue (panelHue);
    panel.addAndMakeVisible (button);
    button.addListener (&listener);
    const auto& palette = huePaletteFor (panel, panelHue);
    button.setColour (0x20206202, juce::Colour (0xff1e1e1e));
    button.setColour (0x20206203, juce::Colour (0xff1e1e1e));
    button.setColour (RefreshButton::glyphColourId, juce::Colour (palette.bright));
    button.setColour (RefreshButton::glyphDownColourId, juce::Colour (palette.dark));
}

void paintSlotPanel (juce::Graphics& g, const juce::Component& panel, const juce::Component& table)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    // Taken in panel coordinates and widened by one pixel each way: a table at (1, 33) sized 198
    // by 166 gets an outline at (0, 32) sized 200 by 168.
    const auto bounds = panel.getLocalArea (&table, table.getLocalBounds());
    g.setColour (juce::Colour (0xff646464));
    g.drawRect (bounds.getX() - 1, bounds.getY() - 1, juce::jmax (0, bounds.getWidth() + 2), juce::jmax (0, bounds.getHeight() + 2), 1);
}

ProjectBackup::ProjectBackup (FerrinApiIfc& api, juce::ValueTree devices, ListingCache& listingCache, SlotClipboard& clipboard,
                              int columnIndex, LastSelectedFile& lastSelectedFile)
    : list (api, std::move (devices), "/projects", FsDataList::projectKind, listingCache, clipboard, columnIndex, lastSelectedFile),
      refreshButton (listingCache)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    setName ("ProjectPanel");
    setUpSlotPanel (*this, *this, list, refreshButton);
}

ProjectBackup::~ProjectBackup()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    refreshButton.removeListener (this);
}

void ProjectBackup::paint (juce::Graphics& g)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    paintSlotPanel (g, *this, list);
}

void ProjectBackup::resized()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto width = getWidth(), height = getHeight();
    refreshButton.setBounds (width - 24, 3, 22, 22);
    const auto top = juce::jmin (height, 33);
    list.setBounds (1, top, juce::jmax (0, width - 2), juce::jmax (0, height - top - 1));
}

// The refresh button is the one button this panel listens to, so the argument needs no check.
void ProjectBackup::buttonClicked (juce::Button*)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    list.requestRefresh();
}
