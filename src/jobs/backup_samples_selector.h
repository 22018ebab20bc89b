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
#include "state/device_collection.h"

// The import dialog for projects with samples, as the restore job asks it which samples to send
// and where. This is the dialog's small first form: it lists no rows and does not look the
// samples up on the device, so every sample of the container counts as missing and is offered.

// "Import samples to their original file path": remembered for the run of the application, applied
// again by "Apply to all".
inline std::atomic<bool> importToSamplePaths { false };

class ImportProjectsWithSamplesComponent : public juce::Component
{
public:
    struct SelectedSample
    {
        juce::String destination; // path on the device
        juce::String fileName;    // the sample's entry name in the archive
        uint64_t size = 0;        // bytes on the device

        bool operator== (const SelectedSample&) const = default;
    };

    // Values of `result`.
    enum Result : int
    {
        undecided = 0,
        accepted = 1,
        cancelled = 2
    };

    // Message thread, as every function of a component.
    ImportProjectsWithSamplesComponent (DeviceCollectionIfc& registry, int deviceIndex, const norvane::cloud::model::Container& container);
    ~ImportProjectsWithSamplesComponent() override;

    // One entry per offered sample, in the container's order.
    std::vector<SelectedSample> getSelectedSamples() const;
    // Applies the remembered choices ("Apply to all").
    void applyRememberedChoice();

    // The user's answers: "OK" with the samples to send, "Cancel". Each reaches `onAnswer` once.
    void accept (std::vector<SelectedSample> samples);
    void cancel();

    // Called on the message thread with the answer; the samples only with "OK".
    std::function<void (int result, std::optional<std::vector<SelectedSample>> samples)> onAnswer;

    // Written on the message thread, read by the job thread that waits.
    std::atomic<int> result { undecided };

    juce::Label countLabel;
    juce::ToggleButton samplePathButton { "Import samples to their original file path" };
    juce::ToggleButton applyToAllButton { "Apply to all" };
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void answer (int code, std::optional<std::vector<SelectedSample>> samples);
    juce::String destinationOf (const norvane::cloud::model::Sample& sample) const;

    const std::vector<norvane::cloud::model::Sample> samples;
    const juce::String category; // "projects" for a project
    const juce::String folder;   // "/" + payload name + "/"
    bool useSamplePaths = false;

    JUCE_DECLARE_NON_COPYABLE (ImportProjectsWithSamplesComponent)
};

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
    bool await (std::future<T>& step);
    void abandon();

    const std::function<bool()> shouldStop;
    std::shared_ptr<Session> session;

    JUCE_DECLARE_NON_COPYABLE (BackupSamplesSelector)
};
