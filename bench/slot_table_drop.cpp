// A folder of 1,000 and 100,000 audio files dropped onto a data-slot table with a free slot for
// each, from the desktop and dragged from the computer table: "longest_stall_ms" is the longest the message thread went without running a
// 10 ms timer from the drop until every file was handed to the facade. The folder is walked on
// another thread; the files should be handed over in slices (goal: under 50 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "explorers/file_list.h"
#include "explorers/fs_data_list.h"
#include "state/identifiers.h"
#include "support/bench_environment.h"
#include "testing/device_registry_stand_in.h"
#include "testing/message_pump.h"
#include "testing/message_thread_stall.h"
#include "testing/recording_facade.h"

namespace
{
using ferrin::bench::environment;

struct AudioFolder
{
    explicit AudioFolder (int files)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferrin-bench-slot-drop", {}, false);
        for (int i = 0; i < files; ++i)
            root.getChildFile ("Kit" + juce::String (i / 500)).getChildFile ("f" + juce::String (i) + ".wav").create();
    }
    ~AudioFolder() { root.deleteRecursively(); }
    juce::File root;
};

// A samples table with one more free, writable slot than the folder has files.
struct FreeSlotsTable
{
    explicit FreeSlotsTable (int files)
    {
        devices.appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
        table = std::make_unique<FsDataList> (facade, devices, "/samples", FsDataList::sampleKind, cache, clipboard, 1, selection);
        table->deviceIndex = 3;
        table->fileFilterPattern = "*.wav";
        table->showMessage = [this] (const juce::String&, const juce::String& message) { refusal = message; };
        table->setSize (600, 700);
        std::vector<DataListingEntry> slots;
        for (int slot = 1; slot <= files + 1; ++slot)
            slots.push_back ({ {}, slot, 0, false, false, true, true });
        table->dataListingChanged ("/samples", slots);
        table->handleUpdateNowIfNeeded();
    }

    juce::ValueTree devices { IDs::DEVICES };
    ferrin::testing::DeviceRegistryStandIn registry;
    ListingCache cache { registry, devices };
    ferrin::testing::RecordingFacade facade;
    SlotClipboard clipboard;
    LastSelectedFile selection;
    juce::String refusal;
    std::unique_ptr<FsDataList> table;
};

void dropFolderOnSlots (benchmark::State& state)
{
    environment();
    const auto files = static_cast<int> (state.range (0));
    const AudioFolder folder (files);
    FreeSlotsTable t (files);
    const juce::StringArray dropped { folder.root.getFullPathName() };
    const int firstRowY = t.table->getHeaderHeight() + 5;
    const bool fromComputerTable = state.range (1) != 0;
    const juce::var dragged = FileList::describeComputerFiles (folder.root.getParentDirectory(), { folder.root });

    double longestStallMs = 0.0;
    for (auto _ : state)
    {
        t.facade.calls.clear();
        ferrin::testing::MessageThreadStallMeter stalls;
        if (fromComputerTable)
        {
            t.table->itemDropped ({ dragged, nullptr, { 10, firstRowY } });
        }
        else
        {
            t.table->fileDragEnter (dropped, 10, firstRowY);
            t.table->filesDropped (dropped, 10, firstRowY);
        }
        if (! ferrin::testing::pumpUntil ([&] { return t.facade.calls.size() == files || t.refusal.isNotEmpty(); }, 600000))
            state.SkipWithError ("not every file was handed over");
        longestStallMs = std::max (longestStallMs, stalls.longestStallMs());
        if (t.refusal.isNotEmpty())
            state.SkipWithError (t.refusal.toRawUTF8());
    }
    state.SetItemsProcessed (state.iterations() * files);
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK (dropFolderOnSlots)->Args ({ 1000, 0 })->Args ({ 100000, 0 })->Args ({ 1000, 1 })->Args ({ 100000, 1 })->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
