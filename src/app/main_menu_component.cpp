/*
 * Builds one radio button for each entry of a fixed table and keeps the buttons in step with the
 * devices and the current page. A click writes the page into CURRENTPAGE; a change there or below
 * DEVICES triggers updateVisibleEntries(), which works out each entry's availability, publishes it
 * in CURRENTPAGE and sets the toggle states. Its own writes come back as further changes, but a
 * property set to the value it already has notifies nobody, so the passes come to rest.
 */
#include "app/main_menu_component.h"

#include <algorithm>

#include "base/thread_checks.h"
#include "explorers/explorer_method_groups.h"
#include "state/identifiers.h"
#include "ui/first_focus.h"
#include "ui/typeface_names.h"

namespace
{
struct Entry
{
    int page;
    const char* label;
    int width;
    // A reference: the identifier has to outlive the static table.
    const juce::Identifier& availability;
    // Remote methods by group number; only groups 0 and above narrow the entry.
    std::vector<std::pair<int, juce::StringArray>> methods;
};

// The constructor makes the buttons in this order, and getButtonBounds() pairs button i with entry
// i.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list {
        { 1, "Drop", 64, IDs::showDrop, { { -1, { "deviceInfo" } } } },
        { 2, "Explore", 87, IDs::showExplore, { { -1, ExplorerMethodGroups::sampleFileSystem() }, { 1, ExplorerMethodGroups::rawFileSystem() }, { 2, ExplorerMethodGroups::dataStore() } } },
    };
    return list;
}

int totalEntryWidth()
{
    auto total = 0;
    for (const auto& entry : entries())
        total += entry.width;
    return total;
}

// Groups 0 and above, indexed by group number; groups between them stay empty.
std::vector<juce::StringArray> keptGroups (const Entry& entry)
{
    std::vector<juce::StringArray> groups;
    for (const auto& [group, names] : entry.methods)
    {
        // Negative groups are dropped here. "Drop" has no others, so it ends up with no groups and
        // needs only a connected device.
        if (group < 0)
            continue;
        // Grows as needed, so the groups may be listed in any order: group 2 makes room for three.
        if (groups.size() <= static_cast<size_t> (group))
            groups.resize (static_cast<size_t> (group) + 1);
        groups[static_cast<size_t> (group)].addArray (names);
    }
    return groups;
}

// One group whose methods are all present is enough; within a group a single missing method fails
// it. An empty name is skipped.
bool passesMethodGroups (const juce::ValueTree& device, const std::vector<juce::StringArray>& groups)
{
    if (groups.empty())
        return true;
    for (const auto& group : groups)
    {
        auto all = true;
        for (const auto& name : group)
            all = all && (name.isEmpty() || static_cast<bool> (device.getProperty (juce::Identifier (name), false)));
        if (all)
            return true;
    }
    return false;
}
} // namespace

void TopMenuButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    if (on)
        g.fillAll (juce::Colour (0xff1e1e1e));
    g.setFont (juce::Font (TypefaceNames::text75, 12.0f, juce::Font::plain));
    auto colour = on ? textColourOn : textColourOff;
    if (! isEnabled())
        colour = colour.withSaturation (0.0f).darker (0.4f);
    g.setColour (colour);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
MainMenuComponent::MainMenuComponent (juce::ValueTree currentPageNode, juce::ValueTree devicesNode)
    : currentPage (std::move (currentPageNode)), devices (std::move (devicesNode))
{
    for (const auto& entry : entries())
    {
        auto button = std::make_unique<TopMenuButton> ("Some Name");
        button->pageNumber = entry.page;
        button->availabilityProperty = entry.availability;
        button->setButtonText (entry.label);
        // The shared group keeps at most one button on, and a click on the button that is on
        // leaves it on.
        button->setRadioGroupId (1);
        button->setClickingTogglesState (true);
        button->addListener (this);
        button->methodGroups = keptGroups (entry);
        button->setSize (entry.width, 40);
        addAndMakeVisible (*button);
        // Where the keyboard starts on a page without controls of its own (the drop page).
        FirstFocus::markFallback (*button);
        buttons.push_back (std::move (button));
    }

    // A listener of DEVICES hears the changes of every device node below it as well.
    devices.addListener (this);
    currentPage.addListener (this);
}

MainMenuComponent::~MainMenuComponent()
{
    currentPage.removeListener (this);
    devices.removeListener (this);
    for (auto& button : buttons)
        button->removeListener (this);
}

void MainMenuComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff827e7e));
}

void MainMenuComponent::resized()
{
    for (auto& button : buttons)
        button->setBounds (getButtonBounds (*button));
}

// The toggle states are already up to date when a click is reported, so the button that is on
// gives the page whichever was clicked. With none on, the page is 0.
void MainMenuComponent::buttonClicked (juce::Button*)
{
    auto page = 0;
    for (auto& button : buttons)
        if (button->getToggleState())
        {
            page = button->pageNumber;
            break;
        }
    currentPage.setProperty (IDs::page, page, nullptr);
}

// Unlike a listener of devices alone, this takes changes of any node, since a new page in
// CURRENTPAGE has to move the toggle as well.
void MainMenuComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void MainMenuComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void MainMenuComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void MainMenuComponent::handleAsyncUpdate()
{
    updateVisibleEntries();
}

// Looks at all devices, not just the first: one that is connected and passes is enough.
bool MainMenuComponent::isEntryAvailable (const TopMenuButton& button) const
{
    for (const auto& device : devices)
        if (static_cast<bool> (device.getProperty (IDs::connected, false)) && passesMethodGroups (device, button.methodGroups))
            return true;
    return false;
}

void MainMenuComponent::updateVisibleEntries()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Read once for the whole pass. If the loop moves the page to 1, the buttons follow in the
    // next pass, which that write triggers.
    const int current = currentPage.getProperty (IDs::page, -1);
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    {
        auto& button = **it;
        const auto available = isEntryAvailable (button);
        button.setVisible (available);
        currentPage.setProperty (button.availabilityProperty, available, nullptr);
        if (! available && current == button.pageNumber)
            currentPage.setProperty (IDs::page, 1, nullptr);
        button.setToggleState (current == button.pageNumber, juce::dontSendNotification);
    }

    // No button matches a missing page or page 0. The first entry is then clicked, and
    // buttonClicked() writes its page.
    const auto anyOn = std::any_of (buttons.begin(), buttons.end(), [] (const auto& button) { return button->getToggleState(); });
    if (! anyOn && ! buttons.empty())
        buttons.front()->triggerClick();

    // Availability moves the buttons without changing the menu's own size, so nothing else would
    // lay them out again.
    resized();
}

// Lays the available entries side by side from x = 24; an unavailable one takes no room and gets
// empty bounds. At a width of 600 the room is 161 + 64 + 87 = 312, so "Drop" covers 24 to 88 and
// "Explore" starts at 88, or at 24 without "Drop".
juce::Rectangle<int> MainMenuComponent::getButtonBounds (const TopMenuButton& button) const
{
    const auto room = juce::jmin (juce::jmax (0, getWidth() - 20), 161 + totalEntryWidth());
    auto usable = juce::jmax (0, room - 4);
    auto x = 24;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& entry = entries()[i];
        const auto available = isEntryAvailable (*buttons[i]);
        if (buttons[i].get() == &button)
            return available ? juce::Rectangle<int> (x, 0, juce::jmin (usable, entry.width), getHeight()) : juce::Rectangle<int>();
        if (available)
        {
            // In a narrow menu the later entries shrink first: at a width of 100, 76 pixels are
            // usable, "Drop" takes 64 and "Explore" gets 12.
            const auto taken = juce::jmin (usable, entry.width);
            usable -= taken;
            x += taken;
        }
    }
    return {};
}
