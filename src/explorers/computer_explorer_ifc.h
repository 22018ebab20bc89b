#pragma once

#include <juce_core/juce_core.h>

// What the computer file table and the drop handling ask of the computer browser that owns them.
// Message thread.
class ComputerExplorerIfc
{
public:
    virtual ~ComputerExplorerIfc() = default;
    virtual void createFolder() = 0;
    virtual void deleteSelectedFiles() = 0;
    virtual juce::String getCurrentPath() = 0;
    virtual void refresh() = 0;
    virtual void goUp() = 0;
    virtual bool containsFile (const juce::File& file) = 0;
};
