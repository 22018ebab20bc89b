#pragma once

#include <cstdlib>

#include <juce_core/juce_core.h>

#include "jobs/private_temp_folder.h"

// A fresh folder of the test's own, deleted (links removed, never followed) at the end; the jobs'
// temporary folder points into it for the test's lifetime.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("ferrin-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
        jobTemp = folder.getChildFile ("jobtmp");
        jobTemp.createDirectory();
        setJobTempFolder (jobTemp);
    }

    ~ScratchFolder()
    {
        setJobTempFolder ({});
        if (folder != juce::File())
            folder.deleteRecursively (false);
    }

    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
    juce::File jobTemp;
};
