#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jobs/backup_container.h"
#include "jobs/samples_in_container_list.h"
#include "state/device_collection.h"

// The import dialog for a backup's samples: a choice page (only the missing samples or all of
// them) and a list page (each sample's destination, "Import samples to their original file path",
// "Apply to all"). It looks every sample up on the device by hash and size when it is made.
// Message thread only, as every function of a component.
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

    // Return is left to the dialog's default action; space and the arrows choose (keyPressed below).
    class RadioButton : public juce::Button
    {
    public:
        explicit RadioButton (const juce::String& text);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        bool keyPressed (const juce::KeyPress&) override;
    };

    // How long the device may take to answer one sample lookup, and all of them together, before
    // the samples not yet looked up count as missing: the lookups hold the message thread.
    static constexpr int lookupTimeoutMs = 2000;
    static constexpr int lookupBudgetMs = 10000;

    ImportProjectsWithSamplesComponent (DeviceCollectionIfc& registry, int deviceIndex, const norvane::cloud::model::Container& container);
    ~ImportProjectsWithSamplesComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // By keys alone: Tab and Shift+Tab through the page's controls, the arrows between the two
    // choices, space presses the focused button, Return the default one ("Next", then "OK").
    bool keyPressed (const juce::KeyPress&) override;
    // Takes the look-and-feel's keyboard focus ring (KeyboardFocusRingMaker), when it makes one.
    void lookAndFeelChanged() override;

    // One entry per row marked for import, in row order.
    std::vector<SelectedSample> getSelectedSamples() const;
    // Applies the remembered choices ("Apply to all").
    void applyRememberedChoice();

    // The user's answers: "OK" with the samples to send, "Cancel". Each reaches `onAnswer` once.
    void accept (std::vector<SelectedSample> samples);
    void cancel();

    // Called on the message thread with the answer; the samples only with "OK".
    std::function<void (int result, std::optional<std::vector<SelectedSample>> samples)> onAnswer;

    int getPage() const noexcept { return page; }
    const std::vector<SampleRow>& getRows() const noexcept { return samplesList.rows; }

    // The dialog's parts, open to the tests that drive it.
    int page = 0; // 0 the choice page, 1 the list page
    juce::Label questionLabel { {}, "How do you want to organise the included samples?" };
    juce::Label countLabel { {}, "The Y includes X samples." };
    juce::Label missingLabel { {}, "Y of them are missing on your device." };
    juce::ToggleButton applyToAllButton { "Apply to all" };
    RadioButton onlyMissingButton { "Import only missing samples" };
    RadioButton allSamplesButton { "Import all samples" };
    juce::Label nameLabel;
    SamplesInContainerList samplesList;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" }, nextButton { "Next" }, backButton { "Back" };
    juce::ToggleButton samplePathButton { "Import samples to their original file path" };

    // Written on the message thread, read by the job thread that waits.
    std::atomic<int> result { undecided };

private:
    void loadContainer (const norvane::cloud::model::Container& container);
    void lookUpSamples (const std::vector<norvane::cloud::model::Sample>& samples);
    void recomputeDestinations();
    void answer (int code, std::optional<std::vector<SelectedSample>> samples);
    void showPage (int newPage);
    std::vector<juce::Component*> controlsOfPage (int pageShown);

    std::unique_ptr<juce::Component> focusRing;

    DeviceCollectionIfc& registry;
    const int deviceIndex;
    // "Apply to all" is offered when several files were dropped.
    const bool offersApplyToAll;

    JUCE_DECLARE_NON_COPYABLE (ImportProjectsWithSamplesComponent)
};
