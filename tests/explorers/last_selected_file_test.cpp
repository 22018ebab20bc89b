/*
 * Checks how a holder of the current file selection tells its listeners about new records. A
 * recording listener stores what it receives and can then run a callback, through which the tests
 * remove a listener or publish again in the middle of a notification. Listeners are registered by
 * address and declared after the holder, so they are destroyed before it; the tests therefore see
 * them removed before they end.
 */
#include <gtest/gtest.h>

#include "explorers/last_selected_file.h"

#include <functional>
#include <vector>

namespace
{
struct RecordingListener : LastSelectedFile::Listener
{
    void lastSelectedFileChanged (const SelectedFileInfo& info) override
    {
        // Stored before the callback runs, so the callback already finds the current call counted
        // in received.
        received.push_back (info);
        if (onCall)
            onCall();
    }

    std::vector<SelectedFileInfo> received;
    std::function<void()> onCall;
};

TEST (LastSelectedFile, StartsEmptyAndTellsEveryListenerOfEveryPublication)
{
    LastSelectedFile selection;
    EXPECT_EQ (selection.getCurrent().listId, -1);
    EXPECT_TRUE (selection.getCurrent().side.isEmpty() && selection.getCurrent().name.isEmpty() && selection.getCurrent().path.isEmpty());

    RecordingListener first, second;
    selection.addListener (&first);
    selection.addListener (&second);
    selection.addListener (&second); // a second registration is no second call

    const SelectedFileInfo record { "L", "kick.wav", "/music", 3 };
    selection.setSelectedFile (record);
    // An equal record counts as a new publication, hence the two records expected per listener.
    selection.setSelectedFile (record);

    for (const auto* listener : { &first, &second })
    {
        ASSERT_EQ (listener->received.size(), 2u);
        for (const auto& info : listener->received)
        {
            EXPECT_EQ (info.side, "L");
            EXPECT_EQ (info.name, "kick.wav");
            EXPECT_EQ (info.path, "/music");
            EXPECT_EQ (info.listId, 3);
        }
    }
    EXPECT_EQ (selection.getCurrent().name, "kick.wav");
    selection.removeListener (&first);
    selection.removeListener (&second);
}

TEST (LastSelectedFile, AListenerMayLeaveDuringACall)
{
    LastSelectedFile selection;
    RecordingListener staying, leaving, alsoStaying;
    leaving.onCall = [&] { selection.removeListener (&leaving); };
    selection.addListener (&staying);
    selection.addListener (&leaving);
    selection.addListener (&alsoStaying);

    selection.setSelectedFile ({ "R", "a", "/", 1 });
    selection.setSelectedFile ({ "R", "b", "/", 2 });

    // alsoStaying was added after the listener that leaves, so a removal that shifted the list
    // under the running loop could cost it a record.
    EXPECT_EQ (staying.received.size(), 2u);
    EXPECT_EQ (alsoStaying.received.size(), 2u);
    ASSERT_EQ (leaving.received.size(), 1u);
    EXPECT_EQ (leaving.received[0].name, "a");
    selection.removeListener (&staying);
    selection.removeListener (&alsoStaying);
}

TEST (LastSelectedFile, APublicationDuringACallLeavesTheRestTheirOwnRecord)
{
    LastSelectedFile selection;
    RecordingListener publishing, other;
    publishing.onCall = [&] {
        // The inner publication reaches this listener too; without the size check it would publish
        // again without end.
        if (publishing.received.size() == 1)
            selection.setSelectedFile ({ "R", "inner", "/", 9 });
    };
    selection.addListener (&publishing);
    selection.addListener (&other);

    selection.setSelectedFile ({ "L", "outer", "/", 1 });

    EXPECT_EQ (selection.getCurrent().name, "inner");
    ASSERT_EQ (other.received.size(), 2u);
    juce::StringArray names;
    for (const auto& info : other.received)
        names.add (info.name);
    // The order of the two is left open; what matters is that neither record took the place of the
    // other.
    EXPECT_TRUE (names.contains ("outer") && names.contains ("inner"));
    selection.removeListener (&publishing);
    selection.removeListener (&other);
}
} // namespace
