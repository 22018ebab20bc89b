#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The strip along the top of the connect page that announces a newer version of the program. It
// slides in from the right, opens its link when clicked and slides out again. The page lays it out
// at x = its width while hidden and at x = 0 while shown. Message thread only.
class UpdateNotificationComponent : public juce::Component
{
public:
    static constexpr int slideMs = 150;

    UpdateNotificationComponent (const juce::String& text, const juce::URL& initialLink);
    ~UpdateNotificationComponent() override;

    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    void slideIn();
    void slideOut();

    bool isHidden() const { return hidden; }
    const juce::String& getText() const { return text; }

    // The address a click opens; set by the page before it slides the banner in.
    juce::URL link;
    // Opens a link; the browser through the no-shell launcher unless a test puts another here.
    std::function<bool (const juce::URL&)> openLink;

    // The maker's support page, the link until an update check names another.
    static juce::URL supportPage();

private:
    void slideTo (int x);

    bool hidden = true;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotificationComponent)
};
