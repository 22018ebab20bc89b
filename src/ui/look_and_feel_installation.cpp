#include "ui/look_and_feel_installation.h"

namespace
{
// JUCE caches typefaces by font name and asks the default look-and-feel only on a miss: a face
// chosen by the previous default would otherwise stay in use.
void makeDefault (juce::LookAndFeel* lookAndFeel)
{
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}
} // namespace

void installLookAndFeel (std::unique_ptr<LookAndFeelNorvane>& owner, std::unique_ptr<LookAndFeelNorvane> lookAndFeel)
{
    jassert (lookAndFeel != nullptr);
    lookAndFeel->setUsingNativeAlertWindows (true);
    lookAndFeel->baseFontHeight = 12.0f;
    makeDefault (lookAndFeel.get());
    owner = std::move (lookAndFeel);
}

void uninstallLookAndFeel (std::unique_ptr<LookAndFeelNorvane>& owner)
{
    if (owner == nullptr)
        return;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == owner.get())
        makeDefault (nullptr);

    owner.reset();
}
