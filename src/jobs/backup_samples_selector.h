#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/backup_container.h"
#include "jobs/import_choices.h"
#include "jobs/import_projects_with_samples_component.h"
#include "state/device_collection.h"

// Owner of the import dialog of one restore job. Called on the job thread, it runs every step that
// touches a component on the message thread and waits for it there, in slices of at most 100 ms
// in which it also looks at `shouldStop` and at the exit request of the pool job it runs in. When
// either is set, or when the message thread can no longer run a step, it closes the dialog
// (a step posted without waiting, since the message thread may be the one waiting for this job)
// and leaves the result absent.
class BackupSamplesSelector
{
public:
    using Selection = std::optional<std::vector<ImportProjectsWithSamplesComponent::SelectedSample>>;

    explicit BackupSamplesSelector (std::function<bool()> shouldStop = {});
    ~BackupSamplesSelector();

    // Blocks until the user has answered. Sets `result` to the chosen samples (possibly none) on
    // "OK", under "Apply to all", or with `reuse` (no dialog then); leaves it untouched on
    // "Cancel", a closed window or a stop. Never call it on the message thread.
    void getSamplesToSend (const norvane::cloud::model::Container& container, DeviceCollectionIfc& registry, int deviceIndex, bool reuse,
                           Selection& result);

    // The dialog window's size and title ("Import " + the container's file type).
    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 340;

    struct Session;

private:
    bool stopRequested() const;
    // Waits for a step posted to the message thread; false on a stop or when the step cannot run.
    template <class T>
    [[nodiscard]] bool await (std::future<T>& step);
    void abandon();

    const std::function<bool()> shouldStop;
    std::shared_ptr<Session> session;

    JUCE_DECLARE_NON_COPYABLE (BackupSamplesSelector)
};
