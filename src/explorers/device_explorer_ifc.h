#pragma once

#include <juce_core/juce_core.h>

// What the device file table asks of the device explorer panel that owns it. Message thread.
class DeviceExplorerIfc
{
public:
    virtual ~DeviceExplorerIfc() = default;
    // Called whenever the table has changed folder.
    virtual void goToDirectory (const juce::String& path) = 0;
    virtual void createFolder() = 0;
    virtual void refresh() = 0;
    // The folder shown in the panel's path box: where drops, new folders and refreshes go.
    virtual juce::String getCurrentPath() = 0;
    virtual void goUp() = 0;
};
