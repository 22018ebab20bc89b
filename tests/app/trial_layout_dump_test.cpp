// The trial build's layout dump is read by scripts that drive the window from outside while the
// trial rewrites it: a reader must find the last dump or the new one, never no file at all.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/message_pump.h"
#include "testing/programs/trial_layout_dump.h"

namespace
{
// The names of the entries of a folder that inotify saw deleted, and those it saw arrive by a rename.
struct FolderEvents
{
    std::vector<std::string> deleted, renamedInto;
};

FolderEvents readEvents (int watch)
{
    FolderEvents events;
    alignas (inotify_event) char buffer[64 * 1024];
    for (;;)
    {
        const auto length = ::read (watch, buffer, sizeof (buffer));
        if (length <= 0)
            return events;
        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            const std::string name = event->len > 0 ? event->name : "";
            if ((event->mask & IN_DELETE) != 0)
                events.deleted.push_back (name);
            if ((event->mask & IN_MOVED_TO) != 0)
                events.renamedInto.push_back (name);
            offset += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
        }
    }
}
} // namespace

TEST (TrialLayoutDump, EachChangeReplacesTheDumpWhichIsNeverRemoved)
{
    const auto folder = juce::File::createTempFile ("layout_dump");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("layout.jsonl");
    const int watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_DELETE | IN_MOVED_TO), 0);

    juce::Component window;
    window.setBounds (40, 40, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    constexpr int changes = 5;
    {
        ferrin::testing::LayoutDump dump (target, 5);
        for (int i = 0; i <= changes; ++i)
        {
            window.setSize (200 + i, 100);
            ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return target.loadFileAsString() == ferrin::testing::LayoutDump::describeDesktop(); }))
                << "change " << i;
        }
    }

    const auto events = readEvents (watch);
    ::close (watch);
    EXPECT_EQ (std::count (events.deleted.begin(), events.deleted.end(), "layout.jsonl"), 0);
    EXPECT_GE (std::count (events.renamedInto.begin(), events.renamedInto.end(), "layout.jsonl"), changes + 1);
    // Nothing but the dump is left beside it.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1);
    folder.deleteRecursively();
}

TEST (TrialLayoutDump, NamesWhatHoldsTheKeyboardFocusAndWhereItLies)
{
    const auto focusEntry = [] {
        for (const auto& line : juce::StringArray::fromLines (ferrin::testing::LayoutDump::describeDesktop()))
            if (const auto entry = juce::JSON::parse (line); entry["class"] == "KeyboardFocus")
                return entry;
        return juce::var();
    };
    juce::Component window ("window");
    juce::TextButton button ("the button");
    window.addAndMakeVisible (button);
    button.setBounds (10, 10, 80, 20);
    window.setBounds (40, 40, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] {
        if (! button.hasKeyboardFocus (false))
            button.grabKeyboardFocus();
        return button.hasKeyboardFocus (false);
    }));
    auto entry = focusEntry();
    ASSERT_TRUE (entry.isObject());
    const auto focused = entry["focused"];
    EXPECT_EQ (focused["class"].toString(), "juce::TextButton");
    EXPECT_EQ (focused["name"].toString(), "the button");
    ASSERT_TRUE (focused["within"].isArray());
    EXPECT_EQ (focused["within"][0].toString(), "juce::Component");
    // The part on screen: all of it here.
    EXPECT_EQ (entry["visible"], juce::var (juce::Array<juce::var> { 50, 50, 80, 20 }));

    // Scrolled out of its parent's area, it shows nothing.
    button.setTopLeftPosition (300, 10);
    entry = focusEntry();
    EXPECT_EQ (entry["focused"]["name"].toString(), "the button");
    EXPECT_EQ (entry["visible"][2], juce::var (0));
    window.removeFromDesktop();
}
