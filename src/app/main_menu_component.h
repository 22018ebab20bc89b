#pragma once

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// One tab of the device view's menu: a toggle drawn dark with light text when on. It carries its
// page number, the CURRENTPAGE property that publishes whether it is offered, and the remote
// methods its page needs, by group (a device passes when every name of one group is supported).
class TopMenuButton : public juce::Button
{
public:
    explicit TopMenuButton (const juce::String& name) : juce::Button (name) {}

    std::vector<juce::StringArray> methodGroups;
    juce::Colour textColourOn { 0xfff0f0f0 };
    juce::Colour textColourOff { 0xff0f0f0f };
    int pageNumber = 0;
    juce::Identifier availabilityProperty;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMenuButton)
};

// The device view's 32-pixel menu row: "Drop" (page 1) and "Explore" (page 2), shown while a
// connected device offers them. It selects a page by writing CURRENTPAGE "page" and publishes each
// entry's availability there ("showDrop", "showExplore"). Message thread only.
class MainMenuComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ValueTree::Listener,
                          public juce::AsyncUpdater
{
public:
    MainMenuComponent (juce::ValueTree currentPage, juce::ValueTree devices);
    ~MainMenuComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    juce::Rectangle<int> getButtonBounds (const TopMenuButton& button) const;
    void updateVisibleEntries();
    bool isEntryAvailable (const TopMenuButton& button) const;

    const std::vector<std::unique_ptr<TopMenuButton>>& getButtons() const noexcept { return buttons; }

private:
    std::vector<std::unique_ptr<TopMenuButton>> buttons;
    juce::ValueTree currentPage, devices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuComponent)
};
