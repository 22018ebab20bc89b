// Plays the companion product on a preferences folder, as a second process: it reads and writes
// Global.settings the way that product does, through JUCE's PropertiesFile under the same lock.
//
//   companion_preferences FOLDER set KEY VALUE [KEY VALUE ...]
//   companion_preferences FOLDER write-twice KEY FIRST SECOND WRITTEN_MARKER GO_MARKER
//       writes FIRST, creates WRITTEN_MARKER, waits for GO_MARKER, writes SECOND and gives the file
//       the time of the first write again; prints the ms between
//   companion_preferences FOLDER hold HELD_MARKER RELEASE_MARKER
//       holds the lock, creates HELD_MARKER, and releases the lock once RELEASE_MARKER exists
//   companion_preferences FOLDER rewrite MILLISECONDS KEY
//       rewrites KEY with a counter until the time is over; prints the number of writes
//
// Exit codes: 0 done, 1 bad arguments, 2 the lock or a save failed, 3 a marker never came.
#include <iostream>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int lockWaitMs = 10000;

struct Companion
{
    explicit Companion (const juce::File& folder)
        : file (folder.getChildFile ("Global.settings")),
          lock (folder.getChildFile ("AmbrelGlobalPreferencesLock").getFullPathName())
    {
        options.applicationName = "Global";
        options.filenameSuffix = "settings";
        options.folderName = "Norvane Ambrel";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        options.processLock = &lock;
    }

    // One whole read-modify-write under the lock, so that nothing of this process is lost.
    bool write (const juce::StringPairArray& values)
    {
        if (! lock.enter (lockWaitMs))
            return false;
        bool saved = false;
        {
            juce::PropertiesFile properties (file, options);
            for (int i = 0; i < values.size(); ++i)
                properties.setValue (values.getAllKeys()[i], values.getAllValues()[i]);
            saved = properties.save();
        }
        lock.exit();
        return saved;
    }

    bool write (const juce::String& key, const juce::String& value)
    {
        juce::StringPairArray values (false);
        values.set (key, value);
        return write (values);
    }

    juce::File file;
    juce::InterProcessLock lock;
    juce::PropertiesFile::Options options;
};

// Markers come from the test; a test that failed before making one still ends this program.
bool waitForFile (const juce::File& marker)
{
    for (int waited = 0; waited < 2 * lockWaitMs; waited += 5)
    {
        if (marker.exists())
            return true;
        juce::Thread::sleep (5);
    }
    return false;
}

int run (const juce::StringArray& args)
{
    if (args.size() < 2)
        return 1;
    Companion companion { juce::File (args[0]) };
    const auto& command = args[1];

    if (command == "set" && args.size() >= 4 && args.size() % 2 == 0)
    {
        juce::StringPairArray values (false);
        for (int i = 2; i + 1 < args.size(); i += 2)
            values.set (args[i], args[i + 1]);
        return companion.write (values) ? 0 : 2;
    }
    if (command == "write-twice" && args.size() == 7)
    {
        if (! companion.write (args[2], args[3]))
            return 2;
        const auto firstWritten = juce::Time::getMillisecondCounter();
        const auto firstTime = companion.file.getLastModificationTime();
        juce::File (args[5]).create();
        if (! waitForFile (juce::File (args[6])))
            return 3;
        if (! companion.write (args[2], args[4]))
            return 2;
        // As a file system that keeps whole seconds shows two writes within one: the same file
        // time, whatever this machine's speed made of the time between them.
        if (! companion.file.setLastModificationTime (firstTime))
            return 2;
        std::cout << (juce::Time::getMillisecondCounter() - firstWritten) << std::endl;
        return 0;
    }
    if (command == "hold" && args.size() == 4)
    {
        if (! companion.lock.enter (lockWaitMs))
            return 2;
        juce::File (args[2]).create();
        const auto released = waitForFile (juce::File (args[3]));
        companion.lock.exit();
        return released ? 0 : 3;
    }
    if (command == "rewrite" && args.size() == 4)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (args[2].getIntValue());
        int writes = 0;
        while (juce::Time::getMillisecondCounter() < end)
            if (companion.write (args[3], juce::String (writes + 1)))
                ++writes;
        std::cout << writes << std::endl;
        return 0;
    }
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    // PropertiesFile broadcasts its changes through the message queue.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
