// The device object's file-system and data-store operations against the device simulator: what the
// device holds afterwards, and the device's refusals as the caller receives them.

#include <functional>

#include "device_simulator_e2e.h"
#include "testing/device_simulator/simulated_file_system.h"

using namespace simulator_e2e;
using ferrin::testing::SimulatedFileSystem;

namespace
{
// Folder, rename and delete calls, and opening or closing a writer, are expected to fail with this
// one text whatever the cause. The steps below therefore show which rule was hit by their setup
// and by the state left behind, not by the message. Chunk reads and writes carry their own texts
// instead.
constexpr const char* fixedRefusal = "Device failed with operation";

// The twin file systems, as one interface over the device and the simulator.
struct SampleSide
{
    // Goes into the trace of forBothFileSystems, so that a failure says which of the two file
    // systems it came from.
    static constexpr const char* name = "sample";
    static bool put (DeviceSimulator& s, const std::string& p, Bytes b) { return s.putSampleFile (p, std::move (b)); }
    static std::optional<Bytes> file (const DeviceSimulator& s, const std::string& p) { return s.sampleFile (p); }
    static bool addFolder (DeviceSimulator& s, const std::string& p) { return s.addSampleFolder (p); }
    static bool isFolder (const DeviceSimulator& s, const std::string& p) { return s.isSampleFolder (p); }
    static RpcCallResult readDir (RpcDevice& d, const std::string& p, RpcDeviceIfc::FsEntries& e) { return d.fsReadDir (p, e); }
    static RpcCallResult createDir (RpcDevice& d, const std::string& p) { return d.fsCreateDir (p); }
    static RpcCallResult deleteDir (RpcDevice& d, const std::string& p) { return d.fsDeleteDir (p); }
    static RpcCallResult deleteFile (RpcDevice& d, const std::string& p) { return d.fsDeleteFile (p); }
    static RpcCallResult rename (RpcDevice& d, const std::string& a, const std::string& b) { return d.fsRenameFile (a, b); }
    // Gives back both levels of the answer: first whether the call worked, second what the device
    // said. A lookup that finds nothing has an ok call and a zero ok in the data, so a test needs
    // both halves.
    static auto info (RpcDevice& d, const std::string& p)
    {
        // The answer type differs from the raw twin's. The auto return type hides that from the
        // tests, which rely only on the field names the two types share, such as ok, size and
        // hash.
        MidiRpcFsSampleGetFileInfoFromPathV1Response::Data i;
        const auto r = d.fsGetFileInfoFromPath (p, i);
        return std::pair { r, i };
    }
    static auto byHashAndSize (RpcDevice& d, uint32_t hash, uint32_t size)
    {
        MidiRpcFsSampleGetFileInfoFromHashAndSizeResponse::Data i;
        const auto r = d.fsGetFileInfoFromHashAndSize (hash, size, i);
        return std::pair { r, i };
    }
    static auto openReader (RpcDevice& d, const std::string& p)
    {
        MidiRpcFsSampleOpenFileForReadResponse::Data o;
        const auto r = d.fsOpenFileReader (p, o);
        return std::pair { r, o };
    }
    // Chunk reads use the same answer type on both file systems, so it can stand in the signature
    // and the caller can inspect the chunk even after a refusal.
    static RpcCallResult read (RpcDevice& d, uint32_t h, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk)
    {
        return d.fsReadFile (h, offset, length, chunk);
    }
    // The close answer is dropped here, and the tests look at the call's result and at the
    // simulator's open handles instead.
    static RpcCallResult closeReader (RpcDevice& d, uint32_t h)
    {
        MidiRpcFsSampleCloseFileReaderResponse::Data c;
        return d.fsCloseFileReader (h, c);
    }
    static auto openWriter (RpcDevice& d, const std::string& p, uint32_t size)
    {
        MidiRpcFsSampleOpenFileForWriteResponse::Data o;
        const auto r = d.fsOpenFileWriter (p, size, o);
        return std::pair { r, o };
    }
    // The block's length is taken from b, so a test sets the range it writes with the offset and
    // the size of the vector alone.
    static RpcCallResult write (RpcDevice& d, uint32_t h, int offset, const Bytes& b)
    {
        MidiRpcWriteFileResponse::Data w;
        return d.fsWriteFile (h, offset, b.data(), static_cast<uint32_t> (b.size()), w);
    }
    // The size is the caller's claim about the whole file and is passed on as it is. A test can
    // thus close with 10 after writing 4 bytes and see the refusal.
    static RpcCallResult closeWriter (RpcDevice& d, uint32_t h, uint32_t size)
    {
        MidiRpcFsSampleCloseFileWriterResponse::Data c;
        return d.fsCloseFileWriter (h, size, c);
    }
};

// Must offer the same static names with matching parameters as SampleSide, because the test bodies
// are templates compiled against both. A member added to one side and used in a test has to be
// added to the other, or the test does not compile. Neither struct has any state; an object of it
// serves only to carry the type.
struct RawSide
{
    static constexpr const char* name = "raw";
    static bool put (DeviceSimulator& s, const std::string& p, Bytes b) { return s.putRawFile (p, std::move (b)); }
    static std::optional<Bytes> file (const DeviceSimulator& s, const std::string& p) { return s.rawFile (p); }
    static bool addFolder (DeviceSimulator& s, const std::string& p) { return s.addRawFolder (p); }
    static bool isFolder (const DeviceSimulator& s, const std::string& p) { return s.isRawFolder (p); }
    static RpcCallResult readDir (RpcDevice& d, const std::string& p, RpcDeviceIfc::FsEntries& e) { return d.fsRawReadDir (p, e); }
    static RpcCallResult createDir (RpcDevice& d, const std::string& p) { return d.fsRawCreateDir (p); }
    static RpcCallResult deleteDir (RpcDevice& d, const std::string& p) { return d.fsRawDeleteDir (p); }
    static RpcCallResult deleteFile (RpcDevice& d, const std::string& p) { return d.fsRawDeleteFile (p); }
    static RpcCallResult rename (RpcDevice& d, const std::string& a, const std::string& b) { return d.fsRawRenameFile (a, b); }
    static auto info (RpcDevice& d, const std::string& p)
    {
        MidiRpcFsRawGetFileInfoFromPathV1Response::Data i;
        const auto r = d.fsRawGetFileInfoFromPath (p, i);
        return std::pair { r, i };
    }
    static auto byHashAndSize (RpcDevice& d, uint32_t hash, uint32_t size)
    {
        MidiRpcFsRawGetFileInfoFromHashAndSizeResponse::Data i;
        const auto r = d.fsRawGetFileInfoFromHashAndSize (hash, size, i);
        return std::pair { r, i };
    }
    static auto openReader (RpcDevice& d, const std::string& p)
    {
        MidiRpcFsRawOpenFileForReadResponse::Data o;
        const auto r = d.fsRawOpenFileReader (p, o);
        return std::pair { r, o };
    }
    static RpcCallResult read (RpcDevice& d, uint32_t h, uint32_t offset, int length, MidiRpcReadFileResponse::Data& chunk)
    {
        return d.fsRawReadFile (h, offset, length, chunk);
    }
    static RpcCallResult closeReader (RpcDevice& d, uint32_t h)
    {
        MidiRpcFsRawCloseFileReaderResponse::Data c;
        return d.fsRawCloseFileReader (h, c);
    }
    static auto openWriter (RpcDevice& d, const std::string& p, uint32_t size)
    {
        MidiRpcFsRawOpenFileForWriteResponse::Data o;
        const auto r = d.fsRawOpenFileWriter (p, size, o);
        return std::pair { r, o };
    }
    static RpcCallResult write (RpcDevice& d, uint32_t h, int offset, const Bytes& b)
    {
        MidiRpcWriteFileResponse::Data w;
        return d.fsRawWriteFile (h, offset, b.data(), static_cast<uint32_t> (b.size()), w);
    }
    static RpcCallResult closeWriter (RpcDevice& d, uint32_t h, uint32_t size)
    {
        MidiRpcFsRawCloseFileWriterResponse::Data c;
        return d.fsRawCloseFileWriter (h, size, c);
    }
};

// Runs the body once per file system within the same test, so both passes share one simulator and
// one connected device. The body has to be a generic callable returning nothing: an ASSERT that
// fails inside it leaves only that pass, and the raw pass still runs after a broken sample pass.
template <class Body> void forBothFileSystems (Body&& body)
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side == 0 ? SampleSide::name : RawSide::name);
        // An ordinary if, since the side is a run-time value: the body is instantiated for both
        // types and the loop only picks which one is called.
        if (side == 0)
            body (SampleSide {});
        else
            body (RawSide {});
    }
}

// A null refusal means the call has to succeed, and then the error text is not looked at. With a
// refusal, the call has to fail with exactly that text.
void expectResult (const RpcCallResult& result, const char* refusal)
{
    EXPECT_EQ (result.ok, refusal == nullptr);
    if (refusal != nullptr)
        EXPECT_EQ (result.error, juce::String (refusal));
}

// One step of a scenario on one file system: the call, the refusal expected (nothing: success) and
// what the device holds afterwards.
struct FsStep
{
    // A plain pointer that is not copied, so it has to outlive the step. The steps below pass
    // string literals.
    const char* what;
    std::function<RpcCallResult (RpcDevice&)> call;
    const char* refusal;
    // Checked after a refused call as well as after a successful one. For a refusal it normally
    // states that the device's content was left alone.
    std::function<bool (const DeviceSimulator&)> holds;
};

// Has its own name, apart from its base, because the tests and the instantiation at the end are
// tied together by the fixture class.
class DeviceOperationsOnSimulator : public DeviceOnSimulator
{
protected:
    // Runs the steps in order on the same simulator without resetting anything, so a step may
    // build on what an earlier one left. The checks do not stop the run: when one step breaks,
    // look at the first failing trace, as later failures may only follow from it.
    void runSteps (RpcDevice& device, const std::vector<FsStep>& steps)
    {
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            expectResult (step.call (device), step.refusal);
            EXPECT_TRUE (step.holds (sim));
        }
    }
};
} // namespace

TEST_P (DeviceOperationsOnSimulator, FoldersAreListedCreatedAndDeletedWithTheDevicesRefusals)
{
    auto device = connectAfterHandshake();
    forBothFileSystems ([&]<class Fs> (Fs) {
        // The second argument is the length in bytes: 300 here and 120 below come back as the
        // sizes in the expected listing.
        const auto kick = bytesFrom (1, 300);
        const auto clap = bytesFrom (9, 120);
        // No step adds /Drums itself, yet it is listed and counted as a folder below: placing a
        // file through the simulator has to bring its parent folder along. A createDir call from
        // the device side is refused in that situation.
        ASSERT_TRUE (Fs::put (sim, "/Drums/kick.wav", kick));
        ASSERT_TRUE (Fs::put (sim, "/Drums/clap.wav", clap));
        ASSERT_TRUE (Fs::addFolder (sim, "/Drums/Loops"));

        RpcDeviceIfc::FsEntries entries;
        ASSERT_TRUE (Fs::readDir (*device, "/Drums", entries).ok);
        // The comparison covers the order too: the folder comes first, then the files by name, so
        // clap precedes kick although kick was stored first. A folder has hash 0 and size 0.
        EXPECT_EQ (entries, (RpcDeviceIfc::FsEntries { { 0, 0, false, 'D', "Loops" }, { SimulatedFileSystem::contentHash (clap), 120, false, 'F', "clap.wav" }, { SimulatedFileSystem::contentHash (kick), 300, false, 'F', "kick.wav" } }));
        // A short answer is padded on its way over MIDI: the padding must not become an entry.
        ASSERT_TRUE (Fs::readDir (*device, "/Nowhere", entries).ok);
        // The list still held the three entries of the previous call, so this also shows that a
        // listing replaces the caller's entries instead of adding to them. A missing folder reads
        // as an empty one, not as a failure.
        EXPECT_TRUE (entries.empty());

        // Returns the callable unchanged; the conversion to std::function happens when the FsStep
        // is built.
        auto d = [] (auto call) { return call; };
        // The lambdas need no capture for Fs, which is a type. /Drums/Fills is never removed, yet
        // the raw pass has to create the same path successfully, so the steps also rely on the two
        // file systems not sharing their folders.
        runSteps (*device,
                  {
                      { "create", d ([] (RpcDevice& dev) { return Fs::createDir (dev, "/Drums/Fills"); }), nullptr,
                        [] (const DeviceSimulator& s) { return Fs::isFolder (s, "/Drums/Fills"); } },
                      { "create existing", d ([] (RpcDevice& dev) { return Fs::createDir (dev, "/Drums"); }), fixedRefusal,
                        [] (const DeviceSimulator& s) { return Fs::file (s, "/Drums/kick.wav").has_value(); } },
                      { "create under a missing parent", d ([] (RpcDevice& dev) { return Fs::createDir (dev, "/No/Sub"); }), fixedRefusal,
                        [] (const DeviceSimulator& s) { return ! Fs::isFolder (s, "/No"); } },
                      { "delete not empty", d ([] (RpcDevice& dev) { return Fs::deleteDir (dev, "/Drums"); }), fixedRefusal,
                        [] (const DeviceSimulator& s) { return Fs::isFolder (s, "/Drums"); } },
                      { "delete missing", d ([] (RpcDevice& dev) { return Fs::deleteDir (dev, "/Ghost"); }), fixedRefusal,
                        [] (const DeviceSimulator&) { return true; } },
                      { "delete empty", d ([] (RpcDevice& dev) { return Fs::deleteDir (dev, "/Drums/Loops"); }), nullptr,
                        [] (const DeviceSimulator& s) { return ! Fs::isFolder (s, "/Drums/Loops"); } },
                  });
    });
}

TEST_P (DeviceOperationsOnSimulator, FilesAreRenamedDeletedAndFoundWithTheDevicesRefusals)
{
    auto device = connectAfterHandshake();
    forBothFileSystems ([&]<class Fs> (Fs) {
        // Kept for the whole body: the steps compare the renamed file with it, and the hash lookup
        // further down expects its hash and its 100 bytes.
        const auto a = bytesFrom (3, 100);
        ASSERT_TRUE (Fs::put (sim, "/a.wav", a));
        ASSERT_TRUE (Fs::put (sim, "/b.wav", bytesFrom (7, 200)));
        ASSERT_TRUE (Fs::addFolder (sim, "/Sub"));

        auto d = [] (auto call) { return call; };
        // The order matters. The first step moves a.wav to /Sub/c.wav, which is then the occupied
        // target of the second. That refused rename has to leave b.wav in place, as the last step
        // deletes it. Afterwards /Sub/c.wav is the one file left from the setup, and the lookups
        // below depend on it.
        runSteps (*device,
                  {
                      { "rename into a folder", d ([] (RpcDevice& dev) { return Fs::rename (dev, "/a.wav", "/Sub/c.wav"); }), nullptr,
                        [a] (const DeviceSimulator& s) { return Fs::file (s, "/Sub/c.wav") == a && ! Fs::file (s, "/a.wav"); } },
                      { "rename onto an existing file", d ([] (RpcDevice& dev) { return Fs::rename (dev, "/b.wav", "/Sub/c.wav"); }),
                        fixedRefusal, [a] (const DeviceSimulator& s) { return Fs::file (s, "/Sub/c.wav") == a && Fs::file (s, "/b.wav"); } },
                      { "rename missing", d ([] (RpcDevice& dev) { return Fs::rename (dev, "/x.wav", "/y.wav"); }), fixedRefusal,
                        [] (const DeviceSimulator& s) { return ! Fs::file (s, "/y.wav"); } },
                      { "delete missing", d ([] (RpcDevice& dev) { return Fs::deleteFile (dev, "/x.wav"); }), fixedRefusal,
                        [] (const DeviceSimulator&) { return true; } },
                      { "delete", d ([] (RpcDevice& dev) { return Fs::deleteFile (dev, "/b.wav"); }), nullptr,
                        [] (const DeviceSimulator& s) { return ! Fs::file (s, "/b.wav"); } },
                  });

        // Lookups answer "not found" with a status, not as a failed call.
        const auto [found, info] = Fs::info (*device, "/Sub/c.wav");
        EXPECT_TRUE (found.ok);
        EXPECT_EQ (info.ok, 1);
        EXPECT_EQ (info.size, 100u);
        EXPECT_EQ (info.hash, SimulatedFileSystem::contentHash (a));
        // The old name of the renamed file, so this also shows that no stale entry stays behind
        // under it.
        const auto [missing, none] = Fs::info (*device, "/a.wav");
        EXPECT_TRUE (missing.ok);
        EXPECT_EQ (none.ok, 0);

        // Searches with the hash the device itself reported a moment ago, so the two lookups have
        // to agree on how content is hashed.
        const auto [byHash, where] = Fs::byHashAndSize (*device, info.hash, 100);
        EXPECT_TRUE (byHash.ok);
        EXPECT_EQ (where.ok, 1);
        EXPECT_EQ (where.path, "/Sub/c.wav");
        // Right hash, but 101 instead of 100 bytes: both values have to match for a file to be
        // found.
        const auto [wrongSize, nowhere] = Fs::byHashAndSize (*device, info.hash, 101);
        EXPECT_TRUE (wrongSize.ok);
        EXPECT_EQ (nowhere.ok, 0);

        // An open reader protects its file.
        const auto [opened, reader] = Fs::openReader (*device, "/Sub/c.wav");
        // Has to stop here on failure, since the handle is used for the close below and the two
        // refusals make sense only while the reader is open.
        ASSERT_TRUE (opened.ok);
        expectResult (Fs::deleteFile (*device, "/Sub/c.wav"), fixedRefusal);
        expectResult (Fs::rename (*device, "/Sub/c.wav", "/d.wav"), fixedRefusal);
        ASSERT_TRUE (Fs::closeReader (*device, reader.handle).ok);
        // Taken before the delete, so that its success can be put down to the released handle. The
        // same call was refused while the reader was open.
        EXPECT_TRUE (sim.openHandles().empty());
        expectResult (Fs::deleteFile (*device, "/Sub/c.wav"), nullptr);
        EXPECT_FALSE (Fs::file (sim, "/Sub/c.wav"));
    });
}

// A device reads at most 255 characters of a path and takes the next for the start of the following
// field: a rename to a longer path would name another file. Such a request is never sent.
TEST_P (DeviceOperationsOnSimulator, PathsLongerThanTheDeviceReadsAreNeverSent)
{
    auto device = connectAfterHandshake();
    forBothFileSystems ([&]<class Fs> (Fs) {
        // The slash and 254 letters make 255 characters, the last length that is accepted. One
        // more letter gives the 256 named in the refusal.
        const auto longest = "/" + std::string (254, 'a');
        const auto tooLong = longest + "b";
        const char* refusal = "The path is too long for the device: 256 characters, the device takes at most 255";
        // The longest path has to work end to end, for the simulator as well as for a lookup
        // through the device object. Otherwise the refusals below could come from a limit set too
        // low.
        ASSERT_TRUE (Fs::put (sim, longest, bytesFrom (1, 10)));
        const auto [found, info] = Fs::info (*device, longest);
        EXPECT_TRUE (found.ok);
        EXPECT_EQ (info.ok, 1);

        // The handshake and the lookup above have already sent requests. Without clearing the log
        // here, the check that nothing was sent would fail.
        sim.clearRequestLog();
        // The first path is within the limit and only the new name is too long, so a check of the
        // first path alone would let this one through.
        expectResult (Fs::rename (*device, longest, tooLong), refusal);
        expectResult (Fs::deleteFile (*device, tooLong), refusal);
        expectResult (Fs::openReader (*device, tooLong).first, refusal);
        RpcDeviceIfc::FsEntries entries;
        expectResult (Fs::readDir (*device, tooLong, entries), refusal);
        // Covers the four calls since the log was cleared: rename, delete, open and list.
        EXPECT_TRUE (sim.requests().empty());
        EXPECT_TRUE (Fs::file (sim, longest).has_value());
        EXPECT_TRUE (log.sink().anyContaining (refusal));
    });
}

TEST_P (DeviceOperationsOnSimulator, HandlesReadAndWriteChunksWithTheDevicesRefusals)
{
    auto device = connectAfterHandshake();
    forBothFileSystems ([&]<class Fs> (Fs) {
        // Larger than the 4096 bytes asked for in one read below, so that reading can run into the
        // end of the file and the oversized request still lies within it.
        const auto content = bytesFrom (5, 5000);
        ASSERT_TRUE (Fs::put (sim, "/long.wav", content));

        // "Not found" is a status other than 0: the call succeeds and the caller reads it.
        const auto [missing, none] = Fs::openReader (*device, "/absent.wav");
        expectResult (missing, nullptr);
        EXPECT_EQ (none.status, 3);

        const auto [opened, reader] = Fs::openReader (*device, "/long.wav");
        ASSERT_TRUE (opened.ok);
        EXPECT_EQ (reader.status, 1);
        EXPECT_EQ (reader.size, 5000u);

        MidiRpcReadFileResponse::Data chunk;
        // Asks for 4096 bytes from offset 4000 of 5000, so only 1000 are left to deliver. A read
        // that crosses the end is shortened, not refused.
        ASSERT_TRUE (Fs::read (*device, reader.handle, 4000, 4096, chunk).ok);
        EXPECT_EQ (chunk.data, Bytes (content.begin() + 4000, content.end())) << "the last chunk is short";
        EXPECT_EQ (chunk.offset, 4000u);
        struct Refused
        {
            const char* what;
            uint32_t handle;
            uint32_t offset;
            int length;
            const char* message;
        };
        // Each row breaks one rule by the smallest step where there is one. 4097 is one more than
        // the length accepted above and still fits into the 5000 bytes, so the length alone is the
        // reason. Offset 5001 lies one past the file's size.
        for (const auto& r : { Refused { "longer than the device serves", reader.handle, 0, 4097, "Chunk too large" },
                               Refused { "beyond the end", reader.handle, 5001, 16, "Invalid range" },
                               Refused { "unknown handle", reader.handle + 100, 0, 16, "Invalid handle" } })
        {
            SCOPED_TRACE (r.what);
            expectResult (Fs::read (*device, r.handle, r.offset, r.length, chunk), r.message);
            // A refused read both fails the call and marks the chunk as not ok, so a caller who
            // looks only at the chunk sees the refusal too.
            EXPECT_EQ (chunk.ok, 0);
        }
        // The refused reads must not have cost the reader its handle: it still closes normally. It
        // also has to be closed for the check at the end that no handle is left open.
        ASSERT_TRUE (Fs::closeReader (*device, reader.handle).ok);

        // A writer's file appears at close, whole.
        const auto body = bytesFrom (40, 10);
        // The 10 bytes announced here set the limit for the writes below and are the size the
        // close has to confirm.
        const auto [canWrite, writer] = Fs::openWriter (*device, "/new.wav", 10);
        ASSERT_TRUE (canWrite.ok);
        ASSERT_TRUE (Fs::write (*device, writer.handle, 0, Bytes (body.begin(), body.begin() + 6)).ok);
        // Offset 6 plus 5 bytes is 11, one more than announced. The refusal leaves the writer
        // usable: the next write at the same offset brings the right 4 bytes and fills the file to
        // exactly 10.
        expectResult (Fs::write (*device, writer.handle, 6, Bytes (5, 0)), "Write beyond the announced size");
        EXPECT_FALSE (Fs::file (sim, "/new.wav"));
        ASSERT_TRUE (Fs::write (*device, writer.handle, 6, Bytes (body.begin() + 6, body.end())).ok);
        ASSERT_TRUE (Fs::closeWriter (*device, writer.handle, 10).ok);
        EXPECT_EQ (Fs::file (sim, "/new.wav"), body);

        const auto [short_, shortWriter] = Fs::openWriter (*device, "/short.wav", 10);
        ASSERT_TRUE (short_.ok);
        ASSERT_TRUE (Fs::write (*device, shortWriter.handle, 0, Bytes (4, 1)).ok);
        // Only 4 of the announced 10 bytes were written, so the close is refused and no file
        // appears. The handle has to be gone all the same, as the final check of open handles
        // shows.
        expectResult (Fs::closeWriter (*device, shortWriter.handle, 10), fixedRefusal);
        EXPECT_FALSE (Fs::file (sim, "/short.wav"));

        // The rows have to deduce to the same tuple type for the braced list to compile. That is
        // why the sizes carry the u suffix throughout: a plain 10 would make a tuple with an int.
        for (const auto& [what, path, size] : { std::tuple { "larger than the free space", "/huge.wav", 2'000'000u },
                                                std::tuple { "under a missing folder", "/No/x.wav", 10u },
                                                std::tuple { "onto a folder", "/", 10u } })
        {
            SCOPED_TRACE (what);
            const auto [refused, nothing] = Fs::openWriter (*device, path, size);
            expectResult (refused, fixedRefusal);
            EXPECT_EQ (nothing.ok, 0);
        }
        expectResult (Fs::write (*device, 999, 0, Bytes (4, 1)), "Invalid handle");
        // Counts the refused cases as well: neither a refused open nor the refused close of the
        // short file may leave a handle behind.
        EXPECT_TRUE (sim.openHandles().empty());
    });
}

namespace
{
// Both access bits, for slots that no protection rule should stop. The protected slots below get
// just one of them.
constexpr uint16_t readWrite = SimulatedSlot::readable | SimulatedSlot::writable;

// What a data-store call returned: the call's result and the answer's status and message.
struct SlotOutcome
{
    RpcCallResult result;
    // The answers compared below carry 1 or 0, so -1 stands apart as the value of an outcome that
    // was never filled.
    int status = -1;
    std::string message;
};

// A template because each data-store operation has an answer type of its own. It fits any that has
// an ok and a message field.
template <class Data> SlotOutcome outcomeOf (const RpcCallResult& r, const Data& d)
{
    return { r, d.ok, d.message };
}

// Slot 1 is unrestricted, slot 2 can only be read, slot 3 can only be written, and slots 4 and 5
// are empty targets. Calling it again puts these five back to the same state, which the case table
// relies on; other slots are not touched. A changed value here also has to be changed in the
// expected contents of the tests.
void seedProjects (DeviceSimulator& s)
{
    s.setSlot ("/projects", 1, { "Song", bytesFrom (1, 5000), readWrite, true });
    s.setSlot ("/projects", 2, { "Locked", bytesFrom (2, 100), SimulatedSlot::readable, true });
    s.setSlot ("/projects", 3, { "Hidden", bytesFrom (3, 100), SimulatedSlot::writable, true });
    s.setSlot ("/projects", 4, { "", {}, readWrite, false });
    s.setSlot ("/projects", 5, { "", {}, readWrite, false });
}
} // namespace

TEST_P (DeviceOperationsOnSimulator, SlotOperationsChangeTheStoreOrBringTheDevicesRefusal)
{
    using Call = std::function<SlotOutcome (RpcDevice&)>;
    // This and the following helpers build a call without making it. The paths are captured by
    // value, so the call stays valid after the helper's parameters are gone and can run later,
    // once a device is connected.
    const auto move = [] (std::string a, std::string b) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataMoveResponse::Data r; const auto x = d.dataMove (a, b, r); return outcomeOf (x, r); };
    };
    const auto copy = [] (std::string a, std::string b) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataCopyResponse::Data r; const auto x = d.dataCopy (a, b, r); return outcomeOf (x, r); };
    };
    const auto swap = [] (std::string a, std::string b) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataSwapResponse::Data r; const auto x = d.dataSwap (a, b, r); return outcomeOf (x, r); };
    };
    const auto clear = [] (std::string a) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataClearResponse::Data r; const auto x = d.dataClear (a, r); return outcomeOf (x, r); };
    };
    const auto rename = [] (std::string a, std::string name) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataRenameResponse::Data r; const auto x = d.dataRename (a, name, r); return outcomeOf (x, r); };
    };
    const auto readOpen = [] (std::string a) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataReadOpenResponse::Data r; const auto x = d.dataReadOpen (a, false, r); return outcomeOf (x, r); };
    };
    const auto writeOpen = [] (std::string a, uint32_t size) -> Call {
        return [=] (RpcDevice& d) { MidiRpcDataWriteOpenResponse::Data r; const auto x = d.dataWriteOpen (a, size, r); return outcomeOf (x, r); };
    };
    // Dereferences the slot without a check, so it may be asked only about slots that exist, such
    // as the five seeded ones. The content comes back as a copy.
    const auto content = [] (const DeviceSimulator& s, int n) { return s.slot ("/projects/" + std::to_string (n))->content; };
    const auto inUse = [] (const DeviceSimulator& s, int n) { return s.slot ("/projects/" + std::to_string (n))->inUse; };
    // Seeds a second simulator the same way and compares the five slots whole, so a changed name
    // or access right is noticed as well as changed content. It holds only if the simulator under
    // test was seeded just before the call.
    const auto unchanged = [] (const DeviceSimulator& s) {
        DeviceSimulator fresh (pebble());
        seedProjects (fresh);
        for (int n = 1; n <= 5; ++n)
            if (s.slot ("/projects/" + std::to_string (n)) != fresh.slot ("/projects/" + std::to_string (n)))
                return false;
        return true;
    };

    struct Case
    {
        const char* what;
        Call call;
        // Independent of refusal, giving three kinds of case: true with no refusal is success,
        // false with a text is a failed call, and true with a text is a refusal found only in the
        // answer.
        bool callOk;         // false: the call fails with the device's message as its error
        const char* refusal; // the device's message; nothing when it did it
        std::function<bool (const DeviceSimulator&)> holds;
    };
    // The checks that capture by reference use the helpers above, which are declared before the
    // table and so outlive it.
    const std::vector<Case> cases {
        { "move", move ("/projects/1", "/projects/4"), true, nullptr,
          [&] (const DeviceSimulator& s) { return content (s, 4) == bytesFrom (1, 5000) && ! inUse (s, 1); } },
        { "move a write-protected slot", move ("/projects/2", "/projects/4"), false, "Slot is write protected", unchanged },
        { "move onto a write-protected slot", move ("/projects/1", "/projects/2"), false, "Slot is write protected", unchanged },
        { "move an empty slot", move ("/projects/5", "/projects/4"), false, "Slot is empty", unchanged },
        { "copy a write-protected slot", copy ("/projects/2", "/projects/4"), true, nullptr,
          [&] (const DeviceSimulator& s) { return content (s, 4) == bytesFrom (2, 100) && inUse (s, 2); } },
        { "copy a read-protected slot", copy ("/projects/3", "/projects/4"), false, "Slot is read protected", unchanged },
        { "copy onto a missing slot", copy ("/projects/1", "/projects/99"), false, "No such slot", unchanged },
        { "swap", swap ("/projects/1", "/projects/4"), true, nullptr,
          [&] (const DeviceSimulator& s) { return content (s, 4) == bytesFrom (1, 5000) && ! inUse (s, 1); } },
        // Swap and clear hand a refusal to the caller in the answer, not as a failed call.
        { "swap with a write-protected slot", swap ("/projects/1", "/projects/2"), true, "Slot is write protected", unchanged },
        { "clear", clear ("/projects/1"), true, nullptr, [&] (const DeviceSimulator& s) { return ! inUse (s, 1) && content (s, 1).empty(); } },
        { "clear a write-protected slot", clear ("/projects/2"), true, "Slot is write protected", unchanged },
        { "rename", rename ("/projects/1", "Tune"), true, nullptr,
          [] (const DeviceSimulator& s) { return s.slot ("/projects/1")->name == "Tune"; } },
        { "rename a write-protected slot", rename ("/projects/2", "Tune"), false, "Slot is write protected", unchanged },
        { "rename an empty slot", rename ("/projects/5", "Tune"), false, "Slot is empty", unchanged },
        { "open a read-protected slot for reading", readOpen ("/projects/3"), true, "Slot is read protected", unchanged },
        { "open an empty slot for reading", readOpen ("/projects/5"), true, "Slot is empty", unchanged },
        { "open a write-protected slot for writing", writeOpen ("/projects/2", 10), false, "Slot is write protected", unchanged },
        { "open for more than the free space", writeOpen ("/projects/4", 2'000'000), false, "Not enough space", unchanged },
    };

    auto device = connectAfterHandshake();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Seeds anew for each case, because the successful ones change slots 1 and 4. The cases
        // are therefore independent of their order, unlike the steps of runSteps.
        seedProjects (sim);
        const auto outcome = c.call (*device);
        EXPECT_EQ (outcome.result.ok, c.callOk);
        if (! c.callOk)
            EXPECT_EQ (outcome.result.error, c.refusal);
        // Expected for failed calls too: the answer has to be filled with status 0 and the message
        // even when the call itself reports the error.
        EXPECT_EQ (outcome.status, c.refusal == nullptr ? 1 : 0);
        EXPECT_EQ (outcome.message, c.refusal == nullptr ? "" : c.refusal);
        EXPECT_TRUE (c.holds (sim));
    }
    // The open cases in the table are refused without exception, so none of them may have left a
    // handle.
    EXPECT_TRUE (sim.openHandles().empty());
}

TEST_P (DeviceOperationsOnSimulator, ListingsGiveSubFoldersThenSlotsWithinTheRange)
{
    sim.setSlot ("/projects", 1, { "Song", bytesFrom (1, 50), readWrite, true });
    auto device = connectAfterHandshake();
    using Entry = MidiRpcDataListResponse::Entry;
    struct Case
    {
        const char* what;
        std::string path;
        // Both 0 means that the case asks for no range; the loop below then uses the overload
        // without one.
        int start, end;
        uint8_t ok;
        std::string message;
        std::vector<Entry> entries;
    };
    // Two kinds of empty list are told apart here. A range without slots is a success with ok 1
    // and no message, while a missing folder has ok 0 and a message.
    const std::vector<Case> cases {
        { "sound banks", "/soundbanks", 0, 0, 1, "", { { "A", true, 1, 0 }, { "B", true, 1, 1 } } },
        { "one slot", "/projects", 1, 2, 1, "", { { "Song", false, 2, 1, 50, readWrite, true, false } } },
        { "an empty range", "/projects", 20, 30, 1, "", {} },
        { "a missing folder", "/nowhere", 0, 0, 0, "No such folder", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiRpcDataListResponse::Data listing;
        // Picks the overload by the 0, 0 convention of the table, so a real range from 0 to 0
        // cannot be written as a case here.
        const auto result = c.start == 0 && c.end == 0 ? device->dataList (c.path, listing) : device->dataList (c.path, c.start, c.end, listing);
        EXPECT_TRUE (result.ok) << "a listing's refusal is the caller's to read";
        EXPECT_EQ (listing.ok, c.ok);
        EXPECT_EQ (listing.message, c.message);
        EXPECT_EQ (listing.entries, c.entries);
    }
    MidiRpcDataListResponse::Data all;
    ASSERT_TRUE (device->dataList ("/projects", all).ok);
    // The test itself filled only slot 1, so the other seven entries come from the simulator's
    // starting state. A change to that setup changes this number.
    EXPECT_EQ (all.entries.size(), 8u);
}

TEST_P (DeviceOperationsOnSimulator, SlotsAreReadAndWrittenInChunksThroughHandles)
{
    seedProjects (sim);
    auto device = connectAfterHandshake();
    // Has to be generated with the same arguments as slot 1 in seedProjects, since it is what the
    // chunks are compared with.
    const auto song = bytesFrom (1, 5000);

    MidiRpcDataReadOpenResponse::Data opened;
    ASSERT_TRUE (device->dataReadOpen ("/projects/1", false, opened).ok);
    // Checked apart from the call's ok, because opening for reading reports a refusal in the
    // answer while the call succeeds.
    ASSERT_EQ (opened.ok, 1);
    EXPECT_EQ (opened.size, 5000u);
    Bytes read;
    MidiRpcDataReadPartialResponse::Data chunk;
    // The loop starts only because a fresh chunk does not have last set, and it ends with the
    // chunk that the device marks as last.
    for (uint32_t index = 0; ! chunk.last; ++index)
    {
        // Ends the loop if last never comes: 5000 bytes in chunks of 2048 take the indexes 0, 1
        // and 2.
        ASSERT_LT (index, 3u);
        ASSERT_TRUE (device->dataReadReadPartial (opened.handle, index, chunk).ok);
        ASSERT_EQ (chunk.ok, 1);
        // Two full chunks make 4096 bytes, which leaves 904 of the 5000 for the third.
        EXPECT_EQ (chunk.data.size(), index < 2 ? 2048u : 904u) << "the chunk size the device object opens with";
        read.insert (read.end(), chunk.data.begin(), chunk.data.end());
    }
    EXPECT_EQ (read, song);
    // Reading the last chunk does not close the handle. Index 3 is still answered, with a refusal
    // in the answer and not as a failed call.
    ASSERT_TRUE (device->dataReadReadPartial (opened.handle, 3, chunk).ok);
    EXPECT_EQ (chunk.ok, 0);
    EXPECT_EQ (chunk.message, "Chunk index out of range");
    MidiRpcDataReadCloseResponse::Data closed;
    ASSERT_TRUE (device->dataReadClose (opened.handle, closed).ok);
    EXPECT_EQ (closed.size, 5000u);
    // The handle was released by the first close. The second still succeeds as a call, and only
    // the message tells that the handle is no longer known.
    ASSERT_TRUE (device->dataReadClose (opened.handle, closed).ok);
    EXPECT_EQ (closed.message, "Invalid handle");

    // 2000 and 1000 bytes add up to exactly the 3000 announced at the open below.
    const auto part1 = bytesFrom (50, 2000);
    const auto part2 = bytesFrom (60, 1000);
    MidiRpcDataWriteOpenResponse::Data writer;
    ASSERT_TRUE (device->dataWriteOpen ("/projects/4", 3000, writer).ok);
    MidiRpcDataWriteOpenResponse::Data second;
    // An open writer holds its slot although nothing has been written yet, so a second open of the
    // same slot is refused.
    const auto busy = device->dataWriteOpen ("/projects/4", 3000, second);
    EXPECT_FALSE (busy.ok);
    EXPECT_EQ (busy.error, "Slot is busy");

    MidiRpcDataWritePartialResponse::Data written;
    ASSERT_TRUE (device->dataWriteWritePartial (writer.handle, 0, part1.data(), 2000, written).ok);
    struct Refused
    {
        const char* what;
        uint32_t handle;
        uint32_t index;
        Bytes block;
        const char* message;
    };
    // Chunk 0 with 2000 bytes has been taken, so index 1 is due and 1000 bytes are left. The first
    // row offers index 2, the second offers 1001 bytes and would reach 3001, and the third uses a
    // handle that was not given out.
    for (const auto& r : { Refused { "skipping an index", writer.handle, 2, part2, "Unexpected chunk index" },
                           Refused { "more than announced", writer.handle, 1, bytesFrom (0, 1001), "More data than announced" },
                           Refused { "unknown handle", writer.handle + 100, 1, part2, "Invalid handle" } })
    {
        SCOPED_TRACE (r.what);
        const auto result = device->dataWriteWritePartial (r.handle, r.index, r.block.data(), static_cast<uint32_t> (r.block.size()), written);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, r.message);
    }
    // Index 1 is still accepted after the three refusals: a refused chunk neither uses up its
    // index nor ends the writer.
    ASSERT_TRUE (device->dataWriteWritePartial (writer.handle, 1, part2.data(), 1000, written).ok);
    EXPECT_FALSE (sim.slot ("/projects/4")->inUse) << "the slot takes the content at close";
    MidiRpcDataWriteCloseResponse::Data done;
    // The second argument goes with the number of chunks written: 2 here after the indexes 0 and
    // 1, and 1 in the short write below.
    ASSERT_TRUE (device->dataWriteClose (writer.handle, 2, done).ok);
    auto expected = part1;
    expected.insert (expected.end(), part2.begin(), part2.end());
    EXPECT_EQ (sim.slot ("/projects/4")->content, expected);
    EXPECT_TRUE (sim.slot ("/projects/4")->inUse);

    // Uses the writer answer again, so from here on its handle belongs to slot 5.
    ASSERT_TRUE (device->dataWriteOpen ("/projects/5", 3000, writer).ok);
    ASSERT_TRUE (device->dataWriteWritePartial (writer.handle, 0, part1.data(), 2000, written).ok);
    // Only 2000 of the announced 3000 bytes have arrived. The close fails, the slot stays unused,
    // and the handle is still released, as the last check shows.
    const auto shortClose = device->dataWriteClose (writer.handle, 1, done);
    EXPECT_FALSE (shortClose.ok);
    EXPECT_EQ (shortClose.error, "Size mismatch");
    EXPECT_FALSE (sim.slot ("/projects/5")->inUse);
    EXPECT_TRUE (sim.openHandles().empty());
}

// Runs the tests of this fixture once per front end, so the results and refusal texts expected
// above have to be the same over MIDI and over the socket. A further TEST_P on this fixture is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P (FrontEnds, DeviceOperationsOnSimulator, ::testing::Values (FrontEnd::midi, FrontEnd::socket), frontEndName);
