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

    // Notes a file outside the folder that this process writes and removes again (a partial
    // download): should the process die first, the start that removes this folder removes it too.
    void note (const juce::File& leftover);

private:
    explicit PrivateTempFolder (juce::File made) : folder (std::move (made)) {}
    // Makes the record inside the folder and locks it for the life of this process.
    bool lockRecord();

    juce::File folder;
    int recordFd = -1;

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

// Notes a partial download in the process's private folder (see PrivateTempFolder::note); nothing
// while the jobs' folder is one set with setJobTempFolder. A norvane::midi_rpc::PartialFileRecorder.
void recordPartialFile (const juce::File& partial);

// What a killed run leaves: its private folder (with a backup's temporary samples, gigabytes for a
// large project) and the partial downloads it noted. Removes those of this user's runs that no longer
// live (their record is not locked) from the folders where the jobs' folders are made, or from
// `temporaryFolders` when given; a live run's are kept. Returns how many folders were removed.
int removeLeftoversOfEndedRuns (const juce::Array<juce::File>& temporaryFolders = {});
