#pragma once

// A folder that nothing of this process can write into while the object lives, the superuser
// included (permission bits do not hold it back): immutable for the superuser, without write
// permission for anyone else. The folder is made when missing and writable again at the end.
//
//     ferrin::testing::ReadOnlyFolder locked (scratch / "locked");
//     if (! locked.isActive()) GTEST_SKIP();

#include <juce_core/juce_core.h>

namespace ferrin::testing
{
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    // False when the folder could not be locked (an immutable flag needs a file system and a
    // capability that a container may lack).
    bool isActive() const { return active; }
    const juce::File& getFolder() const { return folder; }

private:
    bool setImmutable (bool on) const;

    juce::File folder;
    bool immutable = false;
    bool active = false;
};
} // namespace ferrin::testing
