/*
 * Works out where each sample of a backup container would go on the device and shows the result as
 * a table. The dialog's choices live in the public fields; whoever changes folder, useSamplePaths
 * or a row's import flag has to call refreshDestinations() afterwards, as destinations and order
 * are derived from them. The select methods do this themselves and then update the table.
 */
#include "jobs/samples_in_container_list.h"
#include "base/thread_checks.h"
#include "base/utf8_text.h"
#include "base/visible_name.h"

#include <algorithm>

namespace
{
const juce::Colour background { 0xff1e1e1e };

juce::String withoutExtension (const juce::String& name)
{
    // Only the last dot counts: "kick.v2.wav" gives "kick.v2". ".wav" gives an empty text, which
    // toDevicePathComponent() later turns into "_".
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name : name.substring (0, dot);
}
} // namespace

juce::String archiveText (const std::string& bytes)
{
    return validText (bytes);
}

juce::String toDevicePathComponent (const juce::String& text)
{
    juce::String clean;
    for (auto c : text)
        clean << ((c < 0x20 || c == 0x7f || c == '/') ? juce::juce_wchar ('_') : c);
    if (clean.isEmpty() || clean == "." || clean == "..")
        return "_";
    return clean;
}

juce::String sampleDestination (const SampleRow& row, bool useSamplePaths, const juce::String& category, const juce::String& folder)
{
    if (! useSamplePaths && row.import)
    {
        const auto name = withoutExtension (row.fileName.fromLastOccurrenceOf ("/", false, false));
        // With category "samples" and folder "/Live/", "Samples/Drums/kick.wav" becomes
        // "/samples/Live/kick"; the folder brings its own slashes.
        return "/" + category + folder + toDevicePathComponent (name);
    }

    // The archive's folders below "Samples", each kept only when it is an ordinary component.
    auto parts = juce::StringArray::fromTokens (row.fileName.substring (7), "/", {});
    // Cutting the seven characters of "Samples" leaves "/Drums/kick.wav", whose leading slash
    // yields an empty first part that the loop skips. The result is "/Drums/kick".
    const auto name = parts.isEmpty() ? juce::String() : withoutExtension (parts[parts.size() - 1]);
    parts.removeRange (parts.size() - 1, 1);
    juce::String path;
    for (const auto& part : parts)
        if (part.isNotEmpty() && part != "." && part != "..")
            path << "/" << toDevicePathComponent (part);
    return path + "/" + toDevicePathComponent (name);
}

SamplesInContainerList::SamplesInContainerList (const juce::String& categoryName) : category (categoryName)
{
    setModel (this);
    // The column ids 1 and 2 are what paintCell() tests to choose its text.
    getHeader().addColumn ("Destination Path", 1, 400, 30, -1, 31);
    getHeader().addColumn ("Import", 2, 60, 30, -1, 31);
}

int SamplesInContainerList::getNumRows()
{
    return static_cast<int> (rows.size());
}

void SamplesInContainerList::paintRowBackground (juce::Graphics& g, int, int, int, bool)
{
    g.fillAll (background);
}

void SamplesInContainerList::paintCell (juce::Graphics& g, int rowNumber, int column, int width, int height, bool)
{
    // The table can ask for rows past the end of the list, so the index is checked before it is
    // used.
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return;
    const auto& row = rows[static_cast<size_t> (rowNumber)];
    g.fillAll (background);
    g.setColour (juce::Colour (row.import ? 0xfff0f0f0 : 0xff787878));
    juce::String text;
    // A sample the device already holds and that is not imported shows its present place instead
    // of a destination.
    if (column == 1)
        text = visibleName (row.presentOnDevice && ! row.import ? row.devicePath : row.destination);
    else if (column == 2)
        text = row.import ? "YES" : "NO";
    g.drawText (text, 0, 0, width, height, juce::Justification::centredLeft, true);
}

void SamplesInContainerList::selectAllSamples()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto& row : rows)
        row.import = true;
    refreshDestinations();
    updateContent();
}

void SamplesInContainerList::selectMissingSamples()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Overwrites every earlier choice, including rows that were switched on by hand.
    for (auto& row : rows)
        row.import = ! row.presentOnDevice;
    refreshDestinations();
    updateContent();
}

void SamplesInContainerList::refreshDestinations()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    for (auto& row : rows)
        row.destination = sampleDestination (row, useSamplePaths, category, folder);
    // Sorting moves the rows, so an index or reference taken before this call may mean another
    // sample afterwards. Rows equal in both keys keep their order.
    std::stable_sort (rows.begin(), rows.end(), [] (const SampleRow& a, const SampleRow& b) {
        if (a.import != b.import)
            return a.import;
        return a.destination.compare (b.destination) < 0;
    });
    repaint();
}
