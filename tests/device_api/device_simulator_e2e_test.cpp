// The device object's handshake, stop and loss of the device, against the device simulator.

#include <future>
#include <optional>

#include "device_simulator_e2e.h"

using namespace simulator_e2e;

namespace
{
using Query = MidiRpcQueryResponse::Data;

// Lists command ids in the order the simulator recorded them. Comparing the whole list catches a
// missing, repeated or reordered request, which a count per command would miss.
std::vector<uint8_t> idsReceived (const DeviceSimulator& s)
{
    std::vector<uint8_t> ids;
    for (const auto& r : s.requests())
        ids.push_back (r.id);
    return ids;
}

// The commands a device receives: `before`, then `id` once per send of a call that is given up,
// then `after`.
std::vector<uint8_t> aroundAGiveUp (std::vector<uint8_t> before, uint8_t id, const std::vector<uint8_t>& after = {})
{
    // With { 0x01 }, 0x02 and { 0x09, 0x09, 0x05 } the result is one ping, then 0x02 as often as
    // the give-up timing sends it, then the two queries and the storage request.
    before.insert (before.end(), static_cast<size_t> (ferrin::testing::unansweredCallGivesUp.maxSends), id);
    before.insert (before.end(), after.begin(), after.end());
    return before;
}

// Gives the full command list without one id, so a test can take away a single ability and leave
// the rest of the device as it was.
std::vector<uint8_t> allBut (uint8_t id)
{
    auto ids = SimulatorConfig::everyCommandTheSystemSends();
    std::erase (ids, id);
    return ids;
}

// Checks that the device object is back to what it holds before a handshake. The records equal
// default-constructed ones, but the chunk size falls back to 32768 and not to 0, so transfers
// still have a usable size.
void expectNoRecords (RpcDevice& device)
{
    EXPECT_EQ (device.getDeviceInfo(), MidiRpcPingResponse::DeviceInfo {});
    EXPECT_EQ (device.getSoftwareVersion(), MidiRpcSoftwareVersionResponse::Data {});
    EXPECT_EQ (device.getStorageSpace(), MidiRpcStorageSpaceResponse::Data {});
    EXPECT_EQ (device.getStereoSupportInfo(), Query {});
    EXPECT_EQ (device.getFileChunkSizeMax(), 32768);
}
} // namespace

TEST_P (DeviceOnSimulator, TheHandshakeKeepsIdentityVersionAnswersAndStorage)
{
    // The stored sizes add up to 1000 + 500 + 250 = 1750 bytes, which is what the free space below
    // must be short of the capacity.
    sim.putSampleFile ("/kick.wav", Bytes (1000, 1));
    sim.putRawFile ("/fw.bin", Bytes (500, 2));
    sim.setSlot ("/projects", 1, { "Song", Bytes (250, 3), SimulatedSlot::readable | SimulatedSlot::writable, true });

    auto device = connectAfterHandshake();

    EXPECT_EQ (device->getDeviceInfo(), (MidiRpcPingResponse::DeviceInfo { 25, SimulatorConfig::everyCommandTheSystemSends(), "Pebble" }));
    EXPECT_EQ (device->getSoftwareVersion(), (MidiRpcSoftwareVersionResponse::Data { "r2", "3.1.4" }));
    EXPECT_EQ (device->getStorageSpace(), (MidiRpcStorageSpaceResponse::Data { 0, 1'000'000 - 1750, 1'000'000 }));
    EXPECT_TRUE (device->isStereoSupported());
    EXPECT_EQ (device->getFileChunkSizeMax(), 4096);
    // The order is ping, software version, the two queries that share command 0x09, and storage
    // space.
    EXPECT_EQ (idsReceived (sim), (std::vector<uint8_t> { 0x01, 0x02, 0x09, 0x09, 0x05 }));
    EXPECT_FALSE (log.sink().anyContaining ("Could not"));

    // Asked again, storage reflects what was stored since.
    sim.putSampleFile ("/snare.wav", Bytes (4000, 4));
    MidiRpcStorageSpaceResponse::Data space;
    ASSERT_TRUE (device->storageSpace (MidiRpcStorageSpaceRequest::StorageTypeId { 1 }, space).ok);
    // The new file adds 4000 bytes to the earlier 1750, so 5750 are in use.
    EXPECT_EQ (space.freeBytes, 1'000'000u - 5750);
}

TEST_P (DeviceOnSimulator, EachPingRebuildsTheCommandMaskRatherThanMergingIt)
{
    // Both abilities must be present first; otherwise their absence after the second ping would
    // prove nothing.
    auto device = connectAfterHandshake();
    ASSERT_TRUE (device->isDataListSupported());
    ASSERT_TRUE (device->isStorageSpaceSupported());

    // The simulator's new list reaches the device object only with the next ping. It keeps 0x10
    // for reading directories and drops 0x53 for data lists and 0x05 for storage.
    sim.setSupportedCommands ({ 0x01, 0x02, 0x10 });
    MidiRpcPingResponse::DeviceInfo info;
    ASSERT_TRUE (device->pingDevice (info).ok);
    EXPECT_EQ (info.supportedCommands, (std::vector<uint8_t> { 0x01, 0x02, 0x10 }));
    EXPECT_TRUE (device->isFsReadDirSupported());
    EXPECT_FALSE (device->isDataListSupported());
    EXPECT_FALSE (device->isStorageSpaceSupported());

    // A call the mask no longer allows never reaches the device.
    sim.clearRequestLog();
    MidiRpcDataListResponse::Data listing;
    // The caller sees only the general "Connection failed"; the real reason goes to the log. The
    // request log was emptied just before, so the count of 0 for 0x53 belongs to this call.
    const auto refused = device->dataList ("/projects", listing);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.error, "Connection failed");
    EXPECT_TRUE (log.contains (spdlog::level::err, "Unchecked async call exception: Operation not supported by this device and OS version."));
    EXPECT_EQ (sim.requestCount (0x53), 0);

    // The lists swap 0x10 for 0x53, so one ping has to clear one ability and set another.
    sim.setSupportedCommands ({ 0x01, 0x53 });
    ASSERT_TRUE (device->pingDevice (info).ok);
    EXPECT_FALSE (device->isFsReadDirSupported());
    ASSERT_TRUE (device->dataList ("/projects", listing).ok);
    EXPECT_EQ (listing.ok, 1);
}

TEST_P (DeviceOnSimulator, StereoAndChunkSizeTakeOnlyAnswersOfTheRightType)
{
    const std::string stereoKey = IDs::sample_file_interleaved_stereo_support;
    const std::string chunkKey = IDs::midi_rpc_file_chunk_size_max;
    const char* stereoLog = "Device did not respond on stereo support query, assuming mono capabilities only.";
    const char* chunkLog = "Device did not respond to file chunk max size query, fallback to legacy size.";
    // The defaults describe a device that answers both queries well, so each case states only
    // where its outcome differs.
    struct Case
    {
        const char* what;
        std::string key;
        std::optional<Query> answer; // nothing: the device knows no such key
        bool unanswered = false;
        bool stereo = true;
        int64_t chunkSize = 4096;
        const char* logLine = nullptr;
    };
    // Stereo needs a boolean that is true; an unsigned 1 or the text "true" does not count. The
    // chunk size needs an unsigned value from 1 to 1048576, both ends included, and anything else
    // gives 32768. The log lines differ as well: an unsuitable chunk answer is logged like a
    // missing one, while stereo logs only when no answer came.
    const std::vector<Case> cases {
        { "stereo boolean true", stereoKey, SimulatorConfig::boolAnswer (true) },
        { "stereo boolean false", stereoKey, SimulatorConfig::boolAnswer (false), false, false },
        { "stereo unsigned 1", stereoKey, SimulatorConfig::uintAnswer (1), false, false },
        { "stereo signed 1", stereoKey, SimulatorConfig::intAnswer (1), false, false },
        { "stereo text", stereoKey, SimulatorConfig::textAnswer ("true"), false, false },
        { "stereo key unknown", stereoKey, std::nullopt, false, false },
        { "stereo unanswered", stereoKey, SimulatorConfig::boolAnswer (true), true, false, 4096, stereoLog },
        { "chunk unsigned 1 MiB", chunkKey, SimulatorConfig::uintAnswer (1 << 20), false, true, 1 << 20 },
        { "chunk unsigned 1", chunkKey, SimulatorConfig::uintAnswer (1), false, true, 1 },
        { "chunk unsigned 0", chunkKey, SimulatorConfig::uintAnswer (0), false, true, 32768, chunkLog },
        { "chunk unsigned 1 MiB + 1", chunkKey, SimulatorConfig::uintAnswer ((1 << 20) + 1), false, true, 32768, chunkLog },
        { "chunk boolean", chunkKey, SimulatorConfig::boolAnswer (true), false, true, 32768, chunkLog },
        { "chunk signed", chunkKey, SimulatorConfig::intAnswer (4096), false, true, 32768, chunkLog },
        { "chunk text", chunkKey, SimulatorConfig::textAnswer ("4096"), false, true, 32768, chunkLog },
        { "chunk key unknown", chunkKey, std::nullopt, false, true, 32768, chunkLog },
        { "chunk unanswered", chunkKey, SimulatorConfig::uintAnswer (4096), true, true, 32768, chunkLog },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.sink().clear();
        auto config = pebble();
        if (c.answer)
            config.queryAnswers[c.key] = *c.answer;
        else
            config.queryAnswers.erase (c.key);
        // Both queries are command 0x09, so the faults below tell them apart by occurrence.
        // Silencing as many requests as one call sends, starting with the first, uses up the
        // stereo query and leaves the chunk query answered. Starting with the second leaves the
        // stereo query answered and silences each send of the chunk query.
        DeviceSimulator s (config);
        // The stereo query goes first, the chunk-size query after it has been answered or given up.
        if (c.unanswered && c.key == stereoKey)
            s.addFault (0x09, Fault::noAnswer(), 1, giveUp.maxSends);
        else if (c.unanswered)
            s.addFault (0x09, Fault::noAnswer(), 2, FaultPlan::everyOccurrence);

        auto device = connectAfterHandshake (s, c.unanswered ? giveUp : answered);
        EXPECT_EQ (device->isStereoSupported(), c.stereo);
        EXPECT_EQ (device->getFileChunkSizeMax(), c.chunkSize);
        // Both lines are counted in each case, so a fallback that logs the other query's message
        // fails too.
        for (const char* line : { stereoLog, chunkLog })
            EXPECT_EQ (log.count (line), c.logLine == line ? 1 : 0) << line;
        // The answer is recorded with its type even when that type is unsuitable, and a key
        // unknown to the device leaves type 0.
        if (c.key == stereoKey && ! c.unanswered)
            EXPECT_EQ (device->getStereoSupportInfo().valueType, c.answer ? c.answer->valueType : 0);
        EXPECT_EQ (device->getSoftwareVersion().osVersion, "3.1.4") << "the handshake went on";
    }
}

TEST_P (DeviceOnSimulator, TheHandshakeAsksOnlyWhatTheDeviceSupportsAndSurvivesAnUnansweredStep)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> supported;
        std::optional<uint8_t> silent;
        std::vector<uint8_t> received;
        bool hasStorage;
        const char* errorLine;
    };
    // The queries depend on two commands: without 0x10 they are skipped even though the device
    // lists 0x09. An unanswered step is given up and the next one still runs, so a silent version
    // request is followed by the queries and storage.
    const std::vector<Case> cases {
        { "no read-dir command: no queries", allBut (0x10), std::nullopt, { 0x01, 0x02, 0x05 }, true, nullptr },
        { "no query command: no queries", allBut (0x09), std::nullopt, { 0x01, 0x02, 0x05 }, true, nullptr },
        { "no storage command", allBut (0x05), std::nullopt, { 0x01, 0x02, 0x09, 0x09 }, false, nullptr },
        { "storage unanswered", SimulatorConfig::everyCommandTheSystemSends(), 0x05,
          aroundAGiveUp ({ 0x01, 0x02, 0x09, 0x09 }, 0x05), false, "Could not acquire Storage Space!" },
        { "version unanswered", SimulatorConfig::everyCommandTheSystemSends(), 0x02,
          aroundAGiveUp ({ 0x01 }, 0x02, { 0x09, 0x09, 0x05 }), true, "Could not aquire Software Version!" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.sink().clear();
        auto config = pebble();
        config.supportedCommands = c.supported;
        DeviceSimulator s (config);
        if (c.silent)
            s.addFault (*c.silent, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);

        // The short timing is used only where a step stays silent; the answered cases keep the
        // normal pacing.
        auto device = connectAfterHandshake (s, c.silent ? giveUp : answered);
        EXPECT_EQ (idsReceived (s), c.received);
        // A total of 0 means that the storage record was not filled.
        EXPECT_EQ (device->getStorageSpace().totalBytes, c.hasStorage ? 1'000'000u : 0u);
        if (c.errorLine != nullptr)
            EXPECT_TRUE (log.contains (spdlog::level::err, c.errorLine));
        else
            EXPECT_FALSE (log.sink().anyContaining ("Could not"));
    }
}

TEST_P (DeviceOnSimulator, StopDuringAWaitingStepEndsTheHandshakeAndAStartHandshakesAfresh)
{
    // Each step of the handshake takes a turn at being the one that hangs. For 0x09 that is the
    // stereo query, since it comes first.
    for (const uint8_t step : { uint8_t { 0x01 }, uint8_t { 0x02 }, uint8_t { 0x09 }, uint8_t { 0x05 } })
    {
        SCOPED_TRACE ("waiting for command " + std::to_string (step));
        DeviceSimulator s (pebble());
        s.addFault (step, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
        // Never resent while the test looks: the silent step is still waiting when it is stopped.
        auto device = connect (s, answered);
        // Waiting until the request has arrived makes sure that stop() hits a call in progress and
        // not one still to be sent.
        ASSERT_TRUE (pumpUntil ([&] { return s.requestCount (step) >= 1; }));
        ASSERT_TRUE (device->isHandshakeRunning());

        device->stop();

        // No messages are pumped between stop() and these checks, so the handshake must have ended
        // by the time stop() returns.
        EXPECT_FALSE (device->isHandshakeRunning());
        EXPECT_TRUE (device->isStopped());
        // Answers from earlier steps are dropped too: when storage hangs, the version and both
        // queries had already been answered.
        expectNoRecords (*device);

        // The faults go so that the second handshake can finish, and the request log goes so that
        // the list below holds only that handshake's requests.
        s.clearFaults();
        s.clearRequestLog();
        ASSERT_TRUE (device->start());
        ASSERT_TRUE (pumpUntil ([&] { return ! device->isHandshakeRunning(); }));
        EXPECT_EQ (idsReceived (s), (std::vector<uint8_t> { 0x01, 0x02, 0x09, 0x09, 0x05 }));
        EXPECT_EQ (device->getSoftwareVersion().osVersion, "3.1.4");
        EXPECT_EQ (device->getStorageSpace().totalBytes, 1'000'000u);
        EXPECT_EQ (device->getFileChunkSizeMax(), 4096);
        EXPECT_TRUE (device->isStereoSupported());
    }
}

TEST_P (DeviceOnSimulator, ADeviceThatNeverAnswersGetsOnlyPingsAndLeavesTheMaskEmpty)
{
    sim.addFault (0x01, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    auto device = connectAfterHandshake (sim, giveUp);
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not ping device!"));
    // The version step logs its failure although no 0x02 reaches the device: without a ping answer
    // the mask is empty and the call is refused before it is sent.
    EXPECT_TRUE (log.contains (spdlog::level::err, "Could not aquire Software Version!"));
    // The parentheses matter: they build a list with one 0x01 per send, while braces would make a
    // list of two elements.
    EXPECT_EQ (idsReceived (sim), (std::vector<uint8_t> (giveUp.maxSends, 0x01)));
    EXPECT_FALSE (device->isFsReadDirSupported());
    expectNoRecords (*device);
}

TEST_P (DeviceOnSimulator, ADeviceThatFallsSilentFailsEachCallAndKeepsTheRecordsUntilStop)
{
    // The give-up timing is chosen at connection, before the faults exist, so the handshake is
    // still answered and only the later calls run out of sends.
    auto device = connectAfterHandshake (sim, giveUp);
    for (const auto id : SimulatorConfig::everyCommandTheSystemSends())
        sim.addFault (id, Fault::noAnswer(), 1, FaultPlan::everyOccurrence);
    log.sink().clear();

    RpcDeviceIfc::FsEntries entries;
    const auto listing = device->fsReadDir ("/", entries);
    EXPECT_FALSE (listing.ok);
    EXPECT_EQ (listing.error, "Connection failed");
    // The 7 is a marker: if it is still there afterwards, the failed call did not touch its
    // output.
    uint8_t ok = 7;
    const auto created = device->fsCreateDir ("/New", ok);
    EXPECT_FALSE (created.ok);
    EXPECT_EQ (created.error, "Connection failed");
    EXPECT_EQ (ok, 7);
    EXPECT_FALSE (sim.isSampleFolder ("/New"));
    EXPECT_TRUE (log.contains (spdlog::level::warn, "Discarding RPC"));

    // Silence alone does not clear what the handshake learned; only the stop() below does.
    EXPECT_EQ (device->getSoftwareVersion().osVersion, "3.1.4");
    EXPECT_EQ (device->getStorageSpace().totalBytes, 1'000'000u);
    device->stop();
    expectNoRecords (*device);
}

// An unplugged device's worker ends: a call it dropped fails at once, one made after waits until
// the device object is stopped; either way it fails and changes nothing.
TEST_P (DeviceOnSimulator, ACallToAnUnpluggedDeviceFailsWhenTheDeviceIsStopped)
{
    auto device = connectAfterHandshake();
    sim.setPresent (false);
    // The call may block until the device is stopped, so it runs on another thread while this one
    // pumps messages. The result and the marker are returned as a pair, so the two threads share
    // no variable for them.
    auto pending = std::async (std::launch::async, [&] {
        uint8_t ok = 7;
        const auto result = device->fsCreateDir ("/New", ok);
        return std::pair { result, ok };
    });
    // The device reports itself stopped here before stop() has been called, because its worker
    // ended. The records from the handshake are still in place at this point.
    ASSERT_TRUE (pumpUntil ([&] { return device->isStopped(); })) << "the worker ends with its port";
    EXPECT_EQ (device->getSoftwareVersion().osVersion, "3.1.4");

    // This must come before pending.get(): a call made after the worker ended is released only by
    // the stop, and get() would wait for it.
    device->stop();
    const auto [result, ok] = pending.get();
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Connection failed");
    EXPECT_EQ (ok, 7);
    EXPECT_FALSE (sim.isSampleFolder ("/New"));
    expectNoRecords (*device);
}

// Runs each test of the fixture twice, once over the virtual MIDI ports and once over the socket,
// with the front end's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P (FrontEnds, DeviceOnSimulator, ::testing::Values (FrontEnd::midi, FrontEnd::socket), frontEndName);
