#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// The system's temporary folder is shared by every user, who could make a fixed file name there
// beforehand or link it elsewhere. Each process therefore keeps its temporary files in a folder
// of its own: mode 0700, a name nobody can predict, checked to be a real folder of this user.
class PrivateTempFolder
{
public:
    // Makes the folder under `parent`; null when it cannot be made or fails the checks.
    static std::unique_ptr<PrivateTempFolder> create (const juce::File& parent);
    ~PrivateTempFolder();

    const juce::File& getFolder() const { return folder; }

    // Still a folder (not a link) owned by this user and closed to everyone else.
    bool isIntact() const;

private:
    explicit PrivateTempFolder (juce::File made) : folder (std::move (made)) {}

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivateTempFolder)
};

// The folder of every temporary file of the jobs ("lctmp", "TempSamples", "osupdatetmp.zip", a
// raw copy's payload file): the folder set with setJobTempFolder, else this process's private
// folder under the system's temporary folder, made on first use and made afresh when it has
// gone. An empty juce::File when no private folder can be made.
juce::File jobTempFolder();

// Points jobTempFolder at `folder` (tests use a folder of their own); an empty juce::File returns
// to the process's private folder.
void setJobTempFolder (const juce::File& folder);

// `name` inside jobTempFolder, with whatever was at that path (a planted symbolic link included)
// removed without following it; an empty juce::File when that fails or there is no folder.
juce::File freshJobTempFile (const juce::String& name);

// Removes the process's private folder and its content; the application calls it at shutdown.
void removeJobTempFolder();
