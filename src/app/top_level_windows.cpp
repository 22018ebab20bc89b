#include "app/top_level_windows.h"

#include "base/thread_checks.h"
#include "ui/window_ownership.h"

int deleteRemainingTopLevelWindows()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> orphans;
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* component = desktop.getComponent (i);
        // Menus, tooltips, drag images and animation proxies are no TopLevelWindow; alert boxes are
        // JUCE's and deleted by whoever showed them.
        if (dynamic_cast<juce::TopLevelWindow*> (component) == nullptr || dynamic_cast<juce::AlertWindow*> (component) != nullptr
            || isOwnedElsewhere (*component))
            continue;
        orphans.add (component);
    }

    int deleted = 0;
    for (auto& window : orphans)
    {
        if (auto* component = window.getComponent())
        {
            delete component;
            ++deleted;
        }
    }
    return deleted;
}
