// FileList: expanding folders of 1,000 and 100,000 files, and writing and parsing drag descriptions
// of 10 and 10,000 rows. Items per second should stay flat as the count grows.

#include <benchmark/benchmark.h>

#include "explorers/file_list.h"
#include "jobs/drag_text.h"

namespace
{
// Times three FileList operations: expanding a folder through a name filter, describing device
// rows as text, and parsing that text back. Folder supplies a real tree on disk for the first and
// deletes it at the end, while rowsOf makes rows in memory for the other two. Inputs are prepared
// before each timed loop.
struct Folder
{
    explicit Folder (int files)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-filelist", {}, false);
        // Up to 500 files share a sub-folder, and odd numbers become .wav files, so half of them
        // pass the filter used below.
        for (int i = 0; i < files; ++i)
            root.getChildFile ("Kit" + juce::String (i / 500)).getChildFile ("f" + juce::String (i) + (i % 2 ? ".wav" : ".txt")).create();
    }
    ~Folder() { root.deleteRecursively(); }
    juce::File root;
};

void expandAndFilter (benchmark::State& state)
{
    const auto files = static_cast<int> (state.range (0));
    const Folder folder (files);
    // The list holds just the folder's path, so every timed call walks the disk again.
    const auto list = FileList::fromFiles ({ folder.root.getFullPathName() });
    for (auto _ : state)
        benchmark::DoNotOptimize (FileList::expandAndFilter (list, "*.wav;*.aif"));
    // Counts the rejected .txt files too, since they also have to be visited.
    state.SetItemsProcessed (state.iterations() * files);
}
BENCHMARK (expandAndFilter)->Arg (1000)->Arg (100000)->Unit (benchmark::kMillisecond);

std::vector<FileList::DeviceRow> rowsOf (int count)
{
    std::vector<FileList::DeviceRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ({ 5, "/samples/kits", "sample " + juce::String (i) + ".wav", 123456u, 0xdeadbeefu, false });
    return rows;
}

void writeDescription (benchmark::State& state)
{
    const auto rows = rowsOf (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (FileList::describeDeviceRows (5, "/samples/kits", rows));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (writeDescription)->Arg (10)->Arg (10000);

void parseDescription (benchmark::State& state)
{
    const auto text = FileList::describeDeviceRows (5, "/samples/kits", rowsOf (static_cast<int> (state.range (0))));
    // The timed part includes turning the XML text into a tree, not just reading the rows from it.
    for (auto _ : state)
        benchmark::DoNotOptimize (FileList::fromValueTree (valueTreeFromXmlString (text)));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (parseDescription)->Arg (10)->Arg (10000);
} // namespace
