#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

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
    // Asks for one request per row, in the panel's slices after the requests still being queued
    // (a drop's, an earlier delete's): the rows of one action may number 100,000, and the requests
    // of two actions keep the order the user gave them in.
    virtual void queueInOrder (size_t count, std::function<void (size_t)> request, std::function<void()> finished = {}) = 0;
};
