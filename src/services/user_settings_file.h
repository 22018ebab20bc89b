#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The user's own settings file, which JUCE's PropertiesFile reads and writes. JUCE reads it without
// any bound (its XML parser loops for ever on some files and reads malformed UTF-8 as it is), and
// parses every value as XML again whenever it saves; so the file is checked before JUCE opens it.
namespace UserSettingsFile
{
// Whether JUCE may load these bytes and later save what it loaded: at most
// GlobalPreferencesFile::maxFileBytes of well-formed UTF-8 (an empty file is fine), a properties
// document that passes the bounded XML parse, no value that JUCE's reader would crash on, and no
// value that its writer could not parse safely or read back.
bool isSafeToLoad (const void* data, size_t size);

struct Check
{
    enum class Outcome
    {
        fine,        // absent, empty or safe: JUCE may open it
        setAside,    // moved to `setAsideAs`; the program starts with defaults
        couldNotMove // unsafe and still in place: it must not be opened
    };

    Outcome outcome = Outcome::fine;
    juce::File setAsideAs;

    // The one log line that says what happened; empty when the file was fine.
    juce::String describe (const juce::File& file) const;
};

// Checks the file and moves an unsafe one beside itself ("<name>.unreadable", or a numbered
// variant when that exists), so that the user keeps it and the program starts with defaults.
Check setAsideIfUnsafe (const juce::File& file);

// Options that open no file and save nothing: for a settings file that could not be moved.
juce::PropertiesFile::Options withoutFile (juce::PropertiesFile::Options options);

// Options whose file is the one that the options' file links to, so that JUCE's save (a temporary
// file renamed over its file) writes there and the link stays. The options as they are when their
// file is no link, or when JUCE's options cannot name the linked file (a name without an extension):
// a save then puts a plain file in the link's place, as it always did.
juce::PropertiesFile::Options writingThroughLink (juce::PropertiesFile::Options options);
} // namespace UserSettingsFile
