/*
 * Checks the listing cache against a simulated device: how entries are converted, which refresh
 * requests reach the device, and what listeners hear. Requests name a store by number, 0 for
 * samples, 1 for raw files and 2 for data, and are queued for the cache's thread; results are
 * stored and then announced on the message thread. connect() starts the recursive listing of the
 * data store, so tests prepare the simulator before it. To show that something was not announced,
 * tests request another listing afterwards and wait for that one.
 */
#include "device_link/messages/all_messages.h"
#include "device_services_fixture.h"
#include "testing/log_capture.h"

using namespace ferrin::testing;

namespace
{
// One record per store, in arrival order with repeats; tests clear data to look only at
// announcements that follow.
struct Announcements : ListingCacheIfc::Listener
{
    std::vector<juce::String> data, sample, raw;
    void sampleListingChanged (const juce::String& path, const std::vector<FileListingEntry>&) override { sample.push_back (path); }
    void rawListingChanged (const juce::String& path, const std::vector<FileListingEntry>&) override { raw.push_back (path); }
    void dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>&) override { data.push_back (path); }
};

bool contains (const std::vector<juce::String>& list, const juce::String& path)
{
    return std::find (list.begin(), list.end(), path) != list.end();
}

struct ListingCacheTest : VirtualPortsFixture
{
    juce::ValueTree devices { IDs::DEVICES };
    std::unique_ptr<DeviceServices> services = std::make_unique<DeviceServices> (devices);
    Announcements announced;
    juce::ValueTree node;

    // The listener goes on before the node is added, so the first root listing cannot be missed.
    // Returning at the announcement of "/" means that deeper folders may still be queued; a test
    // that counts data requests or expects an idle cache has to wait further.
    void connect()
    {
        services->cache.addListener (&announced);
        node = simulatorNode();
        devices.appendChild (node, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return contains (announced.data, "/"); }));
    }
    // gtest runs this even after a fatal failure in the test body, while both members still exist;
    // announced is destroyed before services.
    void TearDown() override { services->cache.removeListener (&announced); }

    // The recursive data listing is complete when every folder reachable from "/" has a listing.
    bool dataStoreFullyListed()
    {
        // Walks the stored listings with a stack and asks nothing of the device, so it can be
        // polled. A folder "Bank A" under "/soundbanks" becomes "/soundbanks/Bank A", while a
        // child of "/" gets no second slash.
        std::vector<juce::String> pending { "/" };
        while (! pending.empty())
        {
            const auto path = pending.back();
            pending.pop_back();
            if (! services->cache.hasListing (2, path))
                return false;
            for (const auto& entry : services->cache.getDataListing (path))
                if (entry.isDirectory)
                    pending.push_back ((path == "/" ? path : path + "/") + entry.name);
        }
        return true;
    }
};
} // namespace

TEST (ListingEntries, DataEntriesByKindAndFlags)
{
    using Entry = norvane::MidiRpcDataListResponse::Entry;
    struct Case
    {
        Entry entry;
        DataListingEntry expected;
    };
    // The folder's slot 7 is replaced by -1, and the characters / and ? in its name become
    // underscores. "Slot" and "Plain" carry the same flags 0x06, yet only kind 2 turns them into
    // access rights; "Ro" with 0x02 alone gets one of the two.
    const std::vector<Case> cases {
        { { "Bank/1?", true, 1, 7, 0, 0, false, false }, { "Bank_1_", -1, 0, true, false, false, false } },
        { { "Slot", false, 2, 3, 100, 0x06, true, false }, { "Slot", 3, 100, false, true, true, true } },
        { { "Ro", false, 2, 4, 10, 0x02, false, false }, { "Ro", 4, 10, false, false, true, false } },
        { { "Plain", false, 0, 5, 20, 0x06, true, false }, { "Plain", 5, 20, false, true, false, false } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeListingEntry (c.entry), c.expected) << c.entry.name;

    // Only the type letter decides: 'D' is a folder, 'F' is not.
    EXPECT_TRUE (makeFileListingEntry ({ 1, 2, false, 'D', "x" }, "/", 7).isDirectory);
    EXPECT_FALSE (makeFileListingEntry ({ 1, 2, false, 'F', "x" }, "/", 7).isDirectory);
}

TEST_F (ListingCacheTest, RequestsWithoutAServedDeviceAreIgnored)
{
    // No node was added, so both requests are dropped on the call itself instead of waiting for a
    // device.
    services->cache.requestRefresh (0, "/samples");
    services->cache.requestRecursiveRefresh (2);
    EXPECT_EQ (services->cache.getNumPendingRequests(), 0u);
    EXPECT_FALSE (services->cache.hasListing (3, "/"));
    EXPECT_TRUE (services->cache.getRawListing ("/never").empty());
}

TEST_F (ListingCacheTest, RecursiveSampleListingJoinsPathsAndListsEachFolderOnce)
{
    sim.addSampleFolder ("/Drums");
    sim.addSampleFolder ("/Drums/Kicks");
    sim.putSampleFile ("/Drums/Kicks/k.wav", { 1, 2 });
    connect();

    services->cache.requestRecursiveRefresh (0);
    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.sample, "/Drums/Kicks"); }));
    EXPECT_TRUE (contains (announced.sample, "/"));
    EXPECT_TRUE (contains (announced.sample, "/Drums"));
    const auto kicks = services->cache.getSampleListing ("/Drums/Kicks");
    ASSERT_EQ (kicks.size(), 1u);
    EXPECT_EQ (kicks[0].location, "/Drums/Kicks");
    EXPECT_EQ (kicks[0].deviceIndex, (int) node[IDs::deviceIndex]);
    // 0x10 reads a sample folder. The three are "/", "/Drums" and "/Drums/Kicks"; connecting adds
    // none, as it lists only the data store.
    EXPECT_EQ (sim.requestCount (0x10), 3) << "each folder listed once";
}

// The marker folder that a job's empty-folder check could not remove is not the user's: the device
// tables never show it (nor descend into it), and the listing that finds it removes it.
TEST_F (ListingCacheTest, AListingMarkerIsNeverShownAndIsRemoved)
{
    sim.addSampleFolder ("/Drums");
    sim.addSampleFolder ("/Drums/.ferrin-listing-check");
    sim.putSampleFile ("/Drums/k.wav", { 1, 2 });
    connect();

    services->cache.requestRecursiveRefresh (0);
    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.sample, "/Drums"); }));
    const auto drums = services->cache.getSampleListing ("/Drums");
    ASSERT_EQ (drums.size(), 1u);
    EXPECT_EQ (drums[0].name, "k.wav");
    EXPECT_TRUE (pumpUntil ([&] { return ! sim.isSampleFolder ("/Drums/.ferrin-listing-check"); }));
    EXPECT_FALSE (services->cache.hasListing (0, "/Drums/.ferrin-listing-check"));
    EXPECT_EQ (sim.requestCount (0x10), 2) << "the marker is not listed";
}

TEST_F (ListingCacheTest, RefusedDataListingKeepsTheKnownListingAndTellsNobody)
{
    sim.setSlot ("/projects", 1, { "Song", { 1 } });
    connect();
    // The recursive pass is over (the refusal below must meet the refresh of "/projects", not a
    // listing of that pass) and "/projects", listed once per pass, has been announced.
    ASSERT_TRUE (pumpUntil ([&] { return dataStoreFullyListed() && contains (announced.data, "/projects"); }));
    const auto before = services->cache.getDataListing ("/projects");
    announced.data.clear();

    ScopedLogCapture log;
    sim.addFault (0x53, Fault::refusal ("busy"));
    services->cache.requestRefresh (2, "/projects");
    ASSERT_TRUE (pumpUntil ([&] { return log.contains (spdlog::level::err, "Data listing of /projects refused: busy"); }));
    // Served after the refused request, so its announcement shows that one for "/projects" would
    // have arrived by now.
    services->cache.requestRefresh (2, "/");
    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.data, "/"); }));
    EXPECT_FALSE (contains (announced.data, "/projects"));
    EXPECT_EQ (services->cache.getDataListing ("/projects"), before);
}

TEST_F (ListingCacheTest, UnsupportedStorageIsLoggedPerRequestAndNeverAnnounced)
{
    // 0x14 is the raw folder listing; it is taken out before connecting because support is read
    // from the device's ping answer.
    sim.updateConfig ([] (SimulatorConfig& c) {
        c.supportedCommands.erase (std::remove (c.supportedCommands.begin(), c.supportedCommands.end(), 0x14), c.supportedCommands.end());
    });
    connect();
    ScopedLogCapture log;
    services->cache.requestRefresh (1, "/raw");
    // Waiting for this later request gives the raw one time to be logged and, were it announced,
    // to be recorded.
    services->cache.requestRefresh (0, "/");
    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.sample, "/"); }));
    EXPECT_TRUE (log.contains (spdlog::level::err, "Refresh request failed. Raw system not supported by this device. Path requested: /raw "));
    EXPECT_TRUE (announced.raw.empty());
}

TEST_F (ListingCacheTest, RemovingTheServedNodeResetsAndAnnouncesNothingMore)
{
    connect();
    devices.removeChild (node, nullptr);
    EXPECT_EQ (services->cache.getCurrentDeviceIndex(), 0);
    EXPECT_EQ (services->cache.getNumPendingRequests(), 0u);
    announced.data.clear();
    // Called directly in place of the message loop, to deliver whatever announcement was still
    // pending when the node went.
    services->cache.handleAsyncUpdate();
    EXPECT_TRUE (announced.data.empty());
    EXPECT_TRUE (services->cache.hasListing (2, "/")) << "stored listings stay";
}

TEST_F (ListingCacheTest, ConnectedAgainForTheSameIndexChangesNothing)
{
    connect();
    ASSERT_TRUE (pumpUntil ([&] { return dataStoreFullyListed(); }));
    const int before = sim.requestCount (0x53);
    node.setProperty (IDs::connected, false, nullptr);
    node.setProperty (IDs::connected, true, nullptr);
    // The cache reacts to "connected" synchronously: a restart would have cleared the listings and
    // queued a new recursive pass by now.
    EXPECT_EQ (services->cache.getNumPendingRequests(), 0u);
    EXPECT_TRUE (dataStoreFullyListed());
    EXPECT_EQ (sim.requestCount (0x53), before);
}

// An empty name is the trap here: joined to "/" it gives "/" again, so following it would list the
// root over and over. The second "projects" would have that folder listed twice.
TEST_F (ListingCacheTest, RecursiveDataListingSkipsDotNamesAndNeverListsAPathTwice)
{
    using Entry = norvane::MidiRpcDataListResponse::Entry;
    sim.setSlot ("/projects", 1, { "Song", { 1 } });
    // Folder names a device could hand out that must not become paths: "", "." and "..", and
    // "projects" a second time.
    for (const auto* name : { "", ".", "..", "projects" })
        sim.addListedDataEntry ("/", Entry { name, true, 1, 90 });
    connect();

    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.data, "/projects"); }));
    ASSERT_TRUE (pumpUntil ([&] { return services->cache.getNumPendingRequests() == 0; }));
    // Ask again for the root alone and wait for its announcement: by then every request of the
    // recursive pass before it has been served (one thread serves the queue in order).
    announced.data.clear();
    services->cache.requestRefresh (2, "/");
    ASSERT_TRUE (pumpUntil ([&] { return contains (announced.data, "/"); }));

    const auto requests = sim.requests();
    std::vector<std::string> listedPaths;
    // The path is parsed back from the recorded bytes, so the check covers what was sent, not what
    // the cache reports.
    for (const auto& request : requests)
        if (request.id == 0x53)
            listedPaths.push_back (norvane::MidiRpcDataListRequest (norvane::MidiRpcMessage (request.bytes)).path);
    const auto count = [&] (const std::string& p) { return std::count (listedPaths.begin(), listedPaths.end(), p); };
    EXPECT_EQ (count ("/projects"), 1);
    EXPECT_EQ (count ("/"), 2); // the recursive pass, then the single refresh
    // rfind with position 0 is a prefix test, so folders below "/soundbanks" pass while "/." and
    // "/.." fail.
    for (const auto& path : listedPaths)
        EXPECT_TRUE (path == "/" || path == "/projects" || path.rfind ("/soundbanks", 0) == 0) << path;
}
