#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

// One sample of a backup container as the import dialog lists it.
struct SampleRow
{
    juce::String fileName; // the sample's path inside the archive, "Samples/..."
    std::string hash;
    int64_t size = 0;
    bool import = false;
    bool presentOnDevice = false;
    juce::String devicePath; // where the device holds it; empty when it does not
    juce::String destination;
};

// A text of a backup archive's manifest; bytes that are not valid UTF-8 become U+FFFD, since
// JUCE reads a broken sequence past the end of its string.
juce::String archiveText (const std::string& bytes);

// Device path texts from a backup archive, which is outside input: each of these gives one
// ordinary path component (no "/", no control characters, never "", "." or "..").
juce::String toDevicePathComponent (const juce::String& text);

// The destination of a sample: under "/" + category + folder by its own name, or with
// `useSamplePaths` (or when it is not imported) at its path inside the archive without "Samples";
// without extension either way. Only ordinary components survive, so the result stays under the
// folder it names.
juce::String sampleDestination (const SampleRow& row, bool useSamplePaths, const juce::String& category, const juce::String& folder);

// The import dialog's table of samples: "Destination Path" and "Import" (YES or NO). Rows are kept
// with those to import first, each group by destination in character-code order. Message thread.
class SamplesInContainerList : public juce::TableListBox,
                               public juce::TableListBoxModel
{
public:
    explicit SamplesInContainerList (const juce::String& categoryName);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;

    void selectAllSamples();
    void selectMissingSamples();
    // Recomputes the destinations and sorts; the caller updates the table.
    void refreshDestinations();

    std::vector<SampleRow> rows;
    bool useSamplePaths = false;
    juce::String folder; // "/" + payload + "/" once the container is loaded
    const juce::String category;

private:
    JUCE_DECLARE_NON_COPYABLE (SamplesInContainerList)
};
